#include "cli/studio_documents.h"

#include "cli/command.h"
#include "cli/source_file.h"
#include "studio/commands/analysis_commands.h"
#include "studio/lib/resource_dir.h"
#include "studio/lib/startup.h"

namespace tessil::cli {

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
