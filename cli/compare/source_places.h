// Places in a compared file as its reader finds them: lines of a script,
// cells and their lines of a notebook ("cell 3, lines 2-4"), and a file's
// name with the mark of the encoding it was decoded from.
#pragma once

#include <cstdint>
#include <string>

#include "cli/compare/source_intake.h"

namespace tessil::cli {

// "12-14" for a script; for a notebook "cell 3, lines 2-4" within one cell,
// "cell 3, line 2 to cell 4, line 1" across cells.
[[nodiscard]] std::string lines_shown(const SourceRecord& record, std::uint64_t start_line, std::uint64_t end_line);

// The record's path, with " (decoded from windows-1252)" when it was.
[[nodiscard]] std::string path_shown(const SourceRecord& record);

}  // namespace tessil::cli
