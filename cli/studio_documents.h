// What `tessil info`, `tessil analyze` and `tessil inspect` share: their
// one flag (--pretty), the Studio start-up against the resource directory
// beside this program, and how a document is printed.
#pragma once

#include <expected>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/commands/json_writer.h"
#include "app/commands/studio_state.h"
#include "cli/command_failure.h"

namespace tessil::cli {

// The flags of every document command: --pretty indents the document.
inline constexpr std::string_view kDocumentFlags[] = {"--pretty"};

// Studio's start-up for this process: the resource directory beside the
// running program (share/tessil-studio next to its bin directory) and the
// deployed model's expectations, exactly as the window starts.
[[nodiscard]] std::shared_ptr<app::StudioState> start_studio();

// Reads source A and source B from the two files (source_file.h; A first:
// the first failure is reported, naming its file) and analyses them in
// `state`; an error about source A or B (a blank source) names its file too.
[[nodiscard]] std::expected<app::AnalysisResponse, CommandFailure> analyse_files(app::StudioState& state,
                                                                                 std::string_view path_a,
                                                                                 std::string_view path_b);

// Writes `document` (compact, or indented with --pretty) and a line break to
// `out`; returns 0. run_cli flushes and checks the output afterwards.
template <typename Document>
int print_document(const Document& document, bool pretty, std::ostream& out) {
  app::JsonWriter writer(pretty ? app::JsonForm::Indented : app::JsonForm::Compact);
  write_json(writer, document);
  out << writer.text() << '\n';
  return 0;
}

}  // namespace tessil::cli
