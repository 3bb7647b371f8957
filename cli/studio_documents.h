// What `tessil info`, `tessil analyze` and `tessil inspect` share: their
// command line (FILE operands and --pretty), the Studio start-up against the
// resource directory beside this program, and how a document or a
// StudioError is printed.
#pragma once

#include <expected>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_failure.h"
#include "studio/commands/json_writer.h"
#include "studio/commands/studio_state.h"

namespace tessil::cli {

struct DocumentCommandLine {
  std::vector<std::string_view> files;
  bool pretty = false;
};

// The shape of one document command, for its usage and help text.
struct DocumentCommandInfo {
  std::string_view name;
  std::string_view operands;
  std::size_t file_count;
  std::string_view help;  // printed after the usage line for --help
};

// Parses `args`: exactly `info.file_count` operands, `--pretty`, `--` and
// `--help`. Nothing to run means an exit status: 0 after --help (written to
// `out`), 2 for a usage error (written to `err`).
[[nodiscard]] std::expected<DocumentCommandLine, int> parse_document_command_line(
    const DocumentCommandInfo& info, std::span<const std::string_view> args, std::ostream& out, std::ostream& err);

// Studio's start-up for this process: the resource directory beside the
// running program (share/tessil-studio next to its bin directory) and the
// deployed model's expectations, exactly as the window starts.
[[nodiscard]] std::shared_ptr<studio::StudioState> start_studio();

// Reads source A and source B from the two files (source_file.h; A first:
// the first failure is reported, naming its file) and analyses them in
// `state`; an error about source A or B (a blank source) names its file too.
[[nodiscard]] std::expected<studio::AnalysisResponse, CommandFailure> analyse_files(studio::StudioState& state,
                                                                                    std::string_view path_a,
                                                                                    std::string_view path_b);

// Writes `document` (compact, or indented with --pretty) and a line break to
// `out`; returns 0. run_cli flushes and checks the output afterwards.
template <typename Document>
int print_document(const Document& document, bool pretty, std::ostream& out) {
  studio::JsonWriter writer(pretty ? studio::JsonForm::Indented : studio::JsonForm::Compact);
  write_json(writer, document);
  out << writer.text() << '\n';
  return 0;
}

}  // namespace tessil::cli
