// The lexical grammar "tessil-lexical-2026-11-29": keywords, operators,
// delimiters and the canonical key each token is looked up by.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "engine/lexer/token.h"

namespace tessil::lexer {

// The lexical specification id (25 ASCII bytes), named by every vocabulary.
inline constexpr std::string_view kLexicalSpecId = "tessil-lexical-2026-11-29";

// True when `name` is exactly one of the 35 keywords (case-sensitive).
[[nodiscard]] bool is_keyword(std::string_view name) noexcept;

// Length (2 or 3) of the longest operator or delimiter of two or three
// characters that `rest` begins with, or nothing.
[[nodiscard]] std::optional<std::size_t> match_operator(std::string_view rest) noexcept;

// One-character operators ("%" "&" "*" ... "~") and delimiters ("(" ... ";").
[[nodiscard]] bool is_single_operator(char c) noexcept;
[[nodiscard]] bool is_single_delimiter(char c) noexcept;

// The key a token is looked up by: its own text for keywords, operators,
// delimiters and other characters; "IDENT", "NUMBER" or "STRING" for the
// collapsed classes. The view points into the token's source or a constant.
[[nodiscard]] std::string_view canonical_key(const Token& token) noexcept;

}  // namespace tessil::lexer
