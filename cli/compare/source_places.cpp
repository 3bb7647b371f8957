/*
 * Words places for a reader by what the record holds: the presence of cells, not the file's name,
 * selects notebook wording over plain line numbers.
 */
#include "cli/compare/source_places.h"

namespace tessil::cli {

std::string lines_shown(const SourceRecord& record, std::uint64_t start_line, std::uint64_t end_line) {
  if (record.cells.empty()) return std::to_string(start_line) + "-" + std::to_string(end_line);
  const CellLine start = cell_line(record.cells, start_line);
  const CellLine end = cell_line(record.cells, end_line);
  const auto place = [](const CellLine& at) {
    return "cell " + std::to_string(at.cell) + ", line " + std::to_string(at.line);
  };
  if (start.cell == end.cell) {
    return "cell " + std::to_string(start.cell) + ", lines " + std::to_string(start.line) + "-" +
           std::to_string(end.line);
  }
  return place(start) + " to " + place(end);
}

std::string path_shown(const SourceRecord& record) {
  if (!record.decoded_from) return record.path;
  return record.path + " (decoded from " + *record.decoded_from + ")";
}

}  // namespace tessil::cli
