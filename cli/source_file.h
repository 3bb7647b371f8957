// A Python source file named on the command line, read by the same rules as
// the window's import_source (app/commands/source_file.h): a regular file,
// checked before and after a non-blocking open, so a FIFO, a device or a
// directory is refused and never waited on; at most 65536 bytes; well-formed
// UTF-8. Every command that reads sources reads them here.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "cli/command_failure.h"

namespace tessil::cli {

// The file's bytes, or the import error with `path` attached.
[[nodiscard]] std::expected<std::string, CommandFailure> read_source_operand(std::string_view path);

}  // namespace tessil::cli
