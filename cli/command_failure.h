// How every command reports a failure: one line on standard error holding the
// StudioError object, with the source file it concerns as a "path" member
// when there is one:
//   {"code":"STUDIO_IMPORT_TYPE","message":"Select a regular source file.","path":"p.py"}
// The path is written as documents write names (app/commands/json_writer.h:
// name_member), so the line stays one line of valid JSON.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "app/commands/studio_error.h"

namespace tessil::cli {

struct CommandFailure {
  app::StudioError error;
  std::optional<std::string> path;  // the source file, as named on the command line
};

// The line of `failure`, without its line break.
[[nodiscard]] std::string failure_line(const CommandFailure& failure);

// Writes the line of `failure` and a line break to `err`; returns exit status 1.
int report_failure(const CommandFailure& failure, std::ostream& err);
int report_failure(const app::StudioError& error, std::ostream& err);

}  // namespace tessil::cli
