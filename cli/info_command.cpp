// `tessil info`: the DeploymentDescriptor of the deployed model, as
// engine_info answers it in the window.
#include "app/commands/analysis_commands.h"
#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/studio_documents.h"

namespace tessil::cli {
namespace {

constexpr CommandSyntax kInfo{
    .name = "info",
    .operands = "[--pretty]",
    .flags = kDocumentFlags,
    .help =
        "Checks and loads the deployed model as the desktop program does and prints its\n"
        "deployment descriptor as JSON; a failure prints the error object on standard error.\n"};

int run_info(std::span<const std::string_view> args, std::ostream& out, std::ostream& err) {
  const auto line = parse_command_line(kInfo, args, out, err);
  if (!line) return line.error();
  const auto state = start_studio();
  const auto descriptor = app::engine_info(*state);
  if (!descriptor) return report_failure(descriptor.error(), err);
  return print_document(*descriptor, line->has("--pretty"), out);
}

}  // namespace

Command info_command() noexcept {
  return {kInfo.name, kInfo.operands, "print the deployed model's descriptor as JSON", run_info};
}

}  // namespace tessil::cli
