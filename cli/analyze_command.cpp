// `tessil analyze A.py B.py`: one analysis of two source files, printed as
// the AnalysisResponse that analyze_sources answers in the window ("1").
#include "app/commands/analysis_commands.h"
#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/studio_documents.h"

namespace tessil::cli {
namespace {

constexpr CommandSyntax kAnalyze{.name = "analyze",
                                 .operands = "[--pretty] A.py B.py",
                                 .operand_count = 2,
                                 .flags = kDocumentFlags,
                                 .help =
                                     "Judges whether two Python source files (each at most 65536 bytes of UTF-8) are\n"
                                     "similar and prints the analysis response as JSON; a failure prints the error\n"
                                     "object on standard error.\n"};

int run_analyze(std::span<const std::string_view> args, std::ostream& out, std::ostream& err) {
  const auto line = parse_command_line(kAnalyze, args, out, err);
  if (!line) return line.error();
  const auto state = start_studio();
  const auto response = analyse_files(*state, line->operands[0], line->operands[1]);
  if (!response) return report_failure(response.error(), err);
  return print_document(*response, line->has("--pretty"), out);
}

}  // namespace

Command analyze_command() noexcept {
  return {kAnalyze.name, kAnalyze.operands, "analyse two Python source files and print the response as JSON",
          run_analyze};
}

}  // namespace tessil::cli
