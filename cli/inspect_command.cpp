// `tessil inspect A.py B.py`: the RepresentationDiagnostic of one analysis
// of two source files: the identifier sequences and window masks the model saw.
#include "app/commands/analysis_commands.h"
#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/studio_documents.h"

namespace tessil::cli {
namespace {

constexpr CommandSyntax kInspect{.name = "inspect",
                                 .operands = "[--pretty] A.py B.py",
                                 .operand_count = 2,
                                 .flags = kDocumentFlags,
                                 .help =
                                     "Analyses two Python source files as 'tessil analyze' does, then prints the\n"
                                     "reconstructed representation (1024 ids and 1022 window flags per source) as\n"
                                     "JSON; a failure prints the error object on standard error.\n"};

int run_inspect(std::span<const std::string_view> args, std::ostream& out, std::ostream& err) {
  const auto line = parse_command_line(kInspect, args, out, err);
  if (!line) return line.error();
  const auto state = start_studio();
  const auto response = analyse_files(*state, line->operands[0], line->operands[1]);
  if (!response) return report_failure(response.error(), err);
  const auto diagnostic = app::inspect_representation(*state, response->analysis_id);
  if (!diagnostic) return report_failure(diagnostic.error(), err);
  return print_document(*diagnostic, line->has("--pretty"), out);
}

}  // namespace

Command inspect_command() noexcept {
  return {kInspect.name, kInspect.operands, "print the representation the model saw for two source files as JSON",
          run_inspect};
}

}  // namespace tessil::cli
