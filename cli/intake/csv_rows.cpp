/*
 * Splits CSV text in a single pass over its characters. Commas close a field, line feeds close a
 * row through end_row, and a quoted field is consumed whole by an inner loop. The field, the row
 * and the line count are shared between the loop and end_row.
 */
#include "cli/intake/csv_rows.h"

#include <algorithm>

namespace tessil::cli {

std::expected<std::vector<CsvRow>, std::string> csv_rows(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::vector<CsvRow> rows;
  CsvRow row{.line = 1, .fields = {}};
  std::string field;
  std::uint64_t line = 1;
  const auto end_row = [&] {
    row.fields.push_back(std::move(field));
    field.clear();
    // Drops blank lines and rows such as ",,".
    if (std::any_of(row.fields.begin(), row.fields.end(), [](const std::string& f) { return !f.empty(); })) {
      rows.push_back(std::move(row));
    }
    row = {.line = line, .fields = {}};
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"' && field.empty()) {
      // A quoted field, to its closing quote.
      const std::uint64_t opened = line;
      for (++i;; ++i) {
        if (i >= text.size())
          return std::unexpected("line " + std::to_string(opened) + ": a quote that is never closed");
        if (text[i] == '"') {
          // A doubled quote stands for one: `"a""b"` gives `a"b`.
          if (i + 1 < text.size() && text[i + 1] == '"') {
            field += '"';
            ++i;
            continue;
          }
          break;
        }
        if (text[i] == '\n') ++line;
        field += text[i];
      }
      const char next = i + 1 < text.size() ? text[i + 1] : '\n';
      if (next != ',' && next != '\n' && next != '\r') {
        return std::unexpected("line " + std::to_string(line) + ": characters after a closing quote");
      }
      continue;
    }
    if (c == ',') {
      row.fields.push_back(std::move(field));
      field.clear();
    } else if (c == '\n') {
      // Must come before end_row, which stamps the next row with this number.
      ++line;
      end_row();
    } else if (c != '\r' || (i + 1 < text.size() && text[i + 1] != '\n')) {
      // A carriage return before a line feed or at the end of the text never gets here.
      field += c;
    }
  }
  end_row();
  return rows;
}

}  // namespace tessil::cli
