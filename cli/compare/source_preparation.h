// From a found file's bytes to the text the comparison scans: a notebook's
// code cells joined (cli/intake/notebook.h), a script decoded as Python
// reads it (cli/intake/text_decoding.h), and what is no Python at all, a
// binary file or JSON taken in by --include, refused with why.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/compare/source_walk.h"
#include "cli/intake/notebook.h"

namespace tessil::cli {

// A notebook's JSON may carry images and outputs far larger than its code.
inline constexpr std::uint64_t kMaxNotebookBytes = std::uint64_t{16} << 20;

struct PreparedSource {
  std::string text;                         // well-formed UTF-8, at most the engine's source limit
  std::optional<std::string> decoded_from;  // the encoding a script was converted from
  std::vector<NotebookCell> cells;          // a notebook's code cells; empty for a script
};

// Whether a file of this name is read as a notebook (`.ipynb`).
[[nodiscard]] bool is_notebook_name(std::string_view name) noexcept;

// The most bytes a file of this name is read to: a notebook's limit, else the
// engine's source limit.
[[nodiscard]] std::uint64_t byte_limit_for(std::string_view name) noexcept;

// The text of the file `name` (its path or member name) holding `bytes`, or
// why it is skipped: BAD_NOTEBOOK, NOT_PYTHON, NOT_UTF8 (nothing declared,
// neither UTF-8 nor the fallback encoding), UNDECODABLE (a declaration that
// does not hold) or TOO_LARGE (over the source limit once joined or decoded).
// Blank texts are the caller's to refuse.
[[nodiscard]] std::expected<PreparedSource, Skip> prepare_source(std::string_view bytes, std::string_view name,
                                                                 std::string_view fallback_encoding);

}  // namespace tessil::cli
