#include "cli/command_failure.h"

#include "app/commands/json_writer.h"
#include "app/commands/text_escapes.h"
#include "cli/command.h"
#include "engine/hex.h"

namespace tessil::cli {

std::string failure_line(const CommandFailure& failure) {
  std::string line = app::studio_error_json(failure.error);
  if (failure.path) {
    line.pop_back();  // the object's closing brace
    line += R"(,"path":)";
    // A name in a JSON text: shown distinct and valid, its bytes beside.
    const std::string shown = app::shown_name(*failure.path);
    app::append_json_string(line, shown);
    if (shown != *failure.path) {
      line += R"(,"path_bytes":")";
      append_hex(line, *failure.path);
      line += '"';
    }
    line += '}';
  }
  return line;
}

int report_failure(const CommandFailure& failure, std::ostream& err) {
  err << failure_line(failure) << '\n' << std::flush;
  return kExitFailure;
}

int report_failure(const app::StudioError& error, std::ostream& err) {
  return report_failure(CommandFailure{error, std::nullopt}, err);
}

}  // namespace tessil::cli
