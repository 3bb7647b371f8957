#include "cli/studio_documents.h"

#include "cli/cli.h"
#include "cli/command.h"
#include "cli/message_text.h"
#include "cli/source_file.h"
#include "studio/commands/analysis_commands.h"
#include "studio/lib/resource_dir.h"
#include "studio/lib/startup.h"

namespace tessil::cli {

std::expected<DocumentCommandLine, int> parse_document_command_line(const DocumentCommandInfo& info,
                                                                    std::span<const std::string_view> args,
                                                                    std::ostream& out, std::ostream& err) {
  const auto usage_error = [&](const std::string& problem) {
    err << "tessil " << info.name << ": " << problem << '\n';
    write_command_usage(info.name, info.operands, err);
    return std::unexpected(kExitUsage);
  };
  DocumentCommandLine line;
  bool options_done = false;
  for (const std::string_view arg : args) {
    if (!options_done && (arg == "--help" || arg == "-h")) {
      write_command_usage(info.name, info.operands, out);
      out << info.help;
      return std::unexpected(kExitSuccess);
    }
    if (!options_done && arg == "--") {
      options_done = true;
    } else if (!options_done && arg == "--pretty") {
      line.pretty = true;
    } else if (!options_done && arg.size() > 1 && arg.front() == '-') {
      return usage_error("unknown option " + message_string(arg));
    } else {
      line.files.push_back(arg);
    }
  }
  if (line.files.size() != info.file_count) {
    return usage_error(info.file_count == 0 ? "takes no FILE"
                                            : "expects exactly " + std::to_string(info.file_count) + " FILE operands");
  }
  return line;
}

namespace {

// The file behind an analysis error that names its source by letter.
std::optional<std::string> source_named_by(const studio::StudioError& error, std::string_view path_a,
                                           std::string_view path_b) {
  using studio::StudioFailure;
  switch (error.failure()) {
    case StudioFailure::EmptySourceA:
    case StudioFailure::SourceATooLarge: return std::string(path_a);
    case StudioFailure::EmptySourceB:
    case StudioFailure::SourceBTooLarge: return std::string(path_b);
    default: return std::nullopt;
  }
}

}  // namespace

std::shared_ptr<studio::StudioState> start_studio() {
  const auto self = studio::current_executable();
  return studio::start_up(self ? studio::resource_directory_for(*self) : std::nullopt);
}

std::expected<studio::AnalysisResponse, CommandFailure> analyse_files(studio::StudioState& state,
                                                                      std::string_view path_a,
                                                                      std::string_view path_b) {
  auto source_a = read_source_operand(path_a);
  if (!source_a) return std::unexpected(source_a.error());
  auto source_b = read_source_operand(path_b);
  if (!source_b) return std::unexpected(source_b.error());
  auto response = studio::analyze_sources(state, *std::move(source_a), *std::move(source_b));
  if (!response)
    return std::unexpected(CommandFailure{response.error(), source_named_by(response.error(), path_a, path_b)});
  return *std::move(response);
}

}  // namespace tessil::cli
