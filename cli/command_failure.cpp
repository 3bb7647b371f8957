#include "cli/command_failure.h"

#include "cli/command.h"
#include "cli/message_text.h"

namespace tessil::cli {

std::string failure_line(const CommandFailure& failure) {
  std::string line = app::studio_error_json(failure.error);
  if (failure.path) {
    line.pop_back();  // the object's closing brace
    line += R"(,"path":)";
    append_message_string(line, *failure.path);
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
