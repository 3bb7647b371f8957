/*
 * Checks a notebook's JSON and joins its code cells into one source, recording where each cell's
 * lines fall. For each code cell, cell_text gathers the source, python_lines splits it and blanks
 * what is not Python, and notebook_source appends the lines. The number of lines written must
 * match the number recorded, because cell_line relies on it to map a line back to its cell.
 */
#include "cli/intake/notebook.h"

#include <algorithm>
#include <cctype>

#include <nlohmann/json.hpp>

namespace tessil::cli {
namespace {

using nlohmann::json;

// Includes the carriage return, so that a CRLF line still ends in its '?' once trimmed.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\f' || c == '\r'; }

std::string_view trimmed(std::string_view line) {
  while (!line.empty() && (is_blank(line.front()) || line.front() == '\n')) line.remove_prefix(1);
  while (!line.empty() && (is_blank(line.back()) || line.back() == '\n')) line.remove_suffix(1);
  return line;
}

bool is_name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '.'; }

// A cell's source: nbformat 4 allows one string or a list of strings.
std::expected<std::string, std::string> cell_text(const json& source) {
  if (source.is_string()) return source.get<std::string>();
  if (!source.is_array()) return std::unexpected(std::string("has a source that is not text"));
  std::string text;
  for (const json& part : source) {
    if (!part.is_string()) return std::unexpected(std::string("has a source that is not text"));
    text += part.get_ref<const std::string&>();
  }
  return text;
}

// The cell's lines for the joined source: a `%%` cell magic makes the whole
// cell something other than Python.
std::vector<std::string_view> python_lines(std::string_view text) {
  // These are views into `text`, so the string passed in must outlive the result. Each keeps its
  // line feed, except perhaps the last.
  std::vector<std::string_view> lines;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t feed = text.find('\n', start);
    const std::size_t end = feed == std::string_view::npos ? text.size() : feed + 1;
    lines.push_back(text.substr(start, end - start));
    start = end;
  }
  const bool cell_magic = !lines.empty() && trimmed(lines.front()).starts_with("%%");
  for (std::string_view& line : lines) {
    // The line is emptied, not removed: the count stays the same and notebook_source writes a bare
    // line feed for it.
    if (cell_magic || is_ipython_line(line)) line = {};
  }
  return lines;
}

}  // namespace

std::string NotebookError::message() const {
  switch (kind) {
    case Kind::NotJson: return "a notebook that is not valid JSON" + (detail.empty() ? "" : ": " + detail);
    case Kind::NotNotebook: return "JSON, but not a notebook (no list of cells)";
    case Kind::NotVersion4: return "not a notebook of format 4 (" + detail + ")";
    case Kind::BadCell: return "a notebook whose " + detail;
  }
  return "not a notebook";
}

bool is_ipython_line(std::string_view line) noexcept {
  const std::string_view code = trimmed(line);
  if (code.starts_with('%') || code.starts_with('!')) return true;
  // `name?`, `name??`, `?name`: help, not code (a comment may hold a '?').
  if (code.starts_with('?')) return true;
  if (code.ends_with('?') && code.find('#') == std::string_view::npos &&
      std::all_of(code.begin(), code.end(), [](char c) { return is_name_char(c) || c == '?'; })) {
    return true;
  }
  // `files = !ls`, `t = %timeit -o f()`.
  std::size_t i = 0;
  while (i < code.size() && is_name_char(code[i])) ++i;
  if (i == 0) return false;
  while (i < code.size() && is_blank(code[i])) ++i;
  // A second '=' means a comparison, as in `a == b`, not an assignment.
  if (i >= code.size() || code[i] != '=' || (i + 1 < code.size() && code[i + 1] == '=')) return false;
  ++i;
  while (i < code.size() && is_blank(code[i])) ++i;
  // Looks just at what directly follows the '=': `files = !ls` matches, `x = y % 2` does not.
  return i < code.size() && (code[i] == '!' || code[i] == '%');
}

std::expected<NotebookSource, NotebookError> notebook_source(std::string_view text) {
  // With exceptions turned off, a syntax error comes back as a discarded value, tested next.
  const json document = json::parse(text.begin(), text.end(), nullptr, false);
  if (document.is_discarded()) return std::unexpected(NotebookError{NotebookError::Kind::NotJson, ""});
  // The order matters: indexing a const JSON object by a key it lacks is not allowed, so contains
  // comes first.
  if (!document.is_object() || !document.contains("cells") || !document["cells"].is_array()) {
    return std::unexpected(NotebookError{NotebookError::Kind::NotNotebook, ""});
  }
  const auto version = document.find("nbformat");
  // An integer is required, so 4.0 and "4" are refused. The offending value may be any JSON at
  // all, hence the cut to 40 characters for the message.
  if (version == document.end() || !version->is_number_integer() || version->get<std::int64_t>() != 4) {
    const std::string found = version == document.end() ? "no nbformat" : "nbformat " + version->dump();
    return std::unexpected(NotebookError{NotebookError::Kind::NotVersion4, found.substr(0, 40)});
  }
  NotebookSource source;
  std::uint64_t line = 1;
  std::uint32_t number = 0;
  for (const json& cell : document["cells"]) {
    // Counted before cells of other types are passed over, so that numbers agree with the whole
    // notebook.
    ++number;
    const std::string which = "cell " + std::to_string(number);
    if (!cell.is_object() || !cell.contains("cell_type") || !cell["cell_type"].is_string()) {
      return std::unexpected(NotebookError{NotebookError::Kind::BadCell, which + " has no type"});
    }
    if (cell["cell_type"].get_ref<const std::string&>() != "code") continue;
    if (!cell.contains("source"))
      return std::unexpected(NotebookError{NotebookError::Kind::BadCell, which + " has no source"});
    auto code = cell_text(cell["source"]);
    if (!code) return std::unexpected(NotebookError{NotebookError::Kind::BadCell, which + " " + code.error()});
    const std::vector<std::string_view> lines = python_lines(*code);
    for (const std::string_view kept : lines) {
      source.text += kept;
      // Ends a cell's last line when it has no line feed of its own. An emptied line adds nothing
      // here, as the text already ends in one, and gets its line feed from the next check; either
      // way one line is written.
      if (!source.text.empty() && source.text.back() != '\n') source.text += '\n';
      if (kept.empty()) source.text += '\n';
    }
    // An empty cell still takes a line, so that each cell has a place.
    if (lines.empty()) source.text += '\n';
    const std::uint64_t taken = std::max<std::uint64_t>(lines.size(), 1);
    source.cells.push_back({.number = number, .first_line = line, .lines = taken});
    line += taken;
  }
  return source;
}

CellLine cell_line(const std::vector<NotebookCell>& cells, std::uint64_t line) noexcept {
  const auto after = std::upper_bound(cells.begin(), cells.end(), line,
                                      [](std::uint64_t l, const NotebookCell& cell) { return l < cell.first_line; });
  if (after == cells.begin()) return {};
  const NotebookCell& cell = *std::prev(after);
  // The last cell would otherwise claim every line past the end of the source.
  if (line >= cell.first_line + cell.lines) return {};
  return {.cell = cell.number, .line = line - cell.first_line + 1};
}

}  // namespace tessil::cli
