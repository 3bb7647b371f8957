// The analyse command's own checks of one source, before any engine work:
// its size in UTF-8 bytes, then whether it holds any code.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "app/commands/studio_error.h"
#include "engine/engine_error.h"
#include "engine/lexer/token.h"

namespace tessil::app {

// True when every character of `text` is in the Unicode White_Space set
// (U+0009..U+000D, U+0020, U+0085, U+00A0, U+1680, U+2000..U+200A, U+2028,
// U+2029, U+202F, U+205F, U+3000); an empty text is blank. A byte that is not
// part of a well-formed UTF-8 sequence counts as a visible character, so the
// engine's own UTF-8 check reports it.
[[nodiscard]] bool is_blank(std::string_view text);

// True when none of `tokens` is code: each is a string literal (a
// docstring), `pass`, `...` or `;`, statements that do nothing.
[[nodiscard]] bool is_code_free(std::span<const lexer::Token> tokens) noexcept;

// True when `text` holds no code: it is blank, or the scanner finds only
// code-free tokens in it (white space, comments, docstrings, `pass`). Such a
// source gives the model nothing to compare, so every reader treats it as
// blank. A text the scanner cannot read is not: the engine reports it.
[[nodiscard]] bool has_no_code(std::string_view text);

// STUDIO_SOURCE_TOO_LARGE above 65536 bytes, else STUDIO_EMPTY_SOURCE when it
// has no code, each naming `source`; nothing when the source may be analysed.
[[nodiscard]] std::optional<StudioError> check_analysis_source(std::string_view text, SourceId source);

}  // namespace tessil::app
