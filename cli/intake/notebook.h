// The Python of a notebook (nbformat 4 `.ipynb`): its code cells in order,
// joined into one source, with IPython's magics and shell escapes (`%time`,
// `%%bash` cells, `!pip install`, `files = !ls`) left out as blank lines, so
// that every line keeps its place. Markdown, raw cells and outputs are
// ignored. Lines of the joined source map back to "cell N, line M", N
// counting every cell of the notebook from 1, as it shows them.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace tessil::cli {

// A code cell's place in the joined source.
struct NotebookCell {
  std::uint32_t number = 0;      // among all the notebook's cells, from 1
  std::uint64_t first_line = 0;  // its first line in the joined source, from 1
  std::uint64_t lines = 0;       // how many lines of the joined source it holds

  friend bool operator==(const NotebookCell&, const NotebookCell&) = default;
};

struct NotebookSource {
  std::string text;                 // the code cells, each ending with a line feed
  std::vector<NotebookCell> cells;  // the code cells, in order
};

struct NotebookError {
  enum class Kind : std::uint8_t {
    NotJson,      // not valid JSON (or not UTF-8)
    NotNotebook,  // JSON, but no object with a list of cells
    NotVersion4,  // "nbformat" is missing or is not 4
    BadCell,      // a cell without a type or without its source as text
  };
  Kind kind = Kind::NotJson;
  std::string detail;  // the version found, the cell concerned

  // One line for people, e.g. "not a notebook of format 4 (nbformat 3)".
  [[nodiscard]] std::string message() const;
};

[[nodiscard]] std::expected<NotebookSource, NotebookError> notebook_source(std::string_view json);

// A position in a notebook as its reader finds it.
struct CellLine {
  std::uint32_t cell = 0;  // NotebookCell::number
  std::uint64_t line = 0;  // within the cell, from 1

  friend bool operator==(const CellLine&, const CellLine&) = default;
};

// Where `line` of the joined source sits; cell 0 when no cell holds it.
[[nodiscard]] CellLine cell_line(const std::vector<NotebookCell>& cells, std::uint64_t line) noexcept;

// Whether `line` of a code cell is IPython rather than Python: a magic or a
// shell escape, alone or assigned (`x = !ls`), or a help request (`len?`).
[[nodiscard]] bool is_ipython_line(std::string_view line) noexcept;

}  // namespace tessil::cli
