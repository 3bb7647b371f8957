#include "cli/studio_documents.h"

#include "app/commands/analysis_commands.h"
#include "app/startup/resource_dir.h"
#include "app/startup/startup.h"
#include "cli/command.h"
#include "cli/source_file.h"

namespace tessil::cli {

namespace {

// The file behind an analysis error that names its source by letter.
std::optional<std::string> source_named_by(const app::StudioError& error, std::string_view path_a,
                                           std::string_view path_b) {
  using app::StudioFailure;
  switch (error.failure()) {
    case StudioFailure::EmptySourceA:
    case StudioFailure::SourceATooLarge: return std::string(path_a);
    case StudioFailure::EmptySourceB:
    case StudioFailure::SourceBTooLarge: return std::string(path_b);
    case StudioFailure::Internal:
    case StudioFailure::Busy:
    case StudioFailure::StaleAnalysis:
    case StudioFailure::EngineContract:
    case StudioFailure::EngineRepresentation:
    case StudioFailure::EngineExecution:
    case StudioFailure::ImportTooLarge:
    case StudioFailure::SourceEncoding:
    case StudioFailure::ImportPath:
    case StudioFailure::ImportType:
    case StudioFailure::ImportIo:
    case StudioFailure::ExportPath:
    case StudioFailure::ExportExists:
    case StudioFailure::ExportCreate:
    case StudioFailure::ExportIncomplete:
    case StudioFailure::DiagnosticFailure:
    case StudioFailure::ResourcePath:
    case StudioFailure::ResourceMissing:
    case StudioFailure::ResourceSize:
    case StudioFailure::DeploymentConfig:
    case StudioFailure::ModelInitialization: break;
  }
  return std::nullopt;
}

}  // namespace

std::shared_ptr<app::StudioState> start_studio() {
  const auto self = app::current_executable();
  return app::start_up(self ? app::resource_directory_for(*self) : std::nullopt);
}

std::expected<app::AnalysisResponse, CommandFailure> analyse_files(app::StudioState& state, std::string_view path_a,
                                                                   std::string_view path_b) {
  auto source_a = read_source_operand(path_a);
  if (!source_a) return std::unexpected(source_a.error());
  auto source_b = read_source_operand(path_b);
  if (!source_b) return std::unexpected(source_b.error());
  auto response = app::analyze_sources(state, *std::move(source_a), *std::move(source_b));
  if (!response)
    return std::unexpected(CommandFailure{response.error(), source_named_by(response.error(), path_a, path_b)});
  return *std::move(response);
}

}  // namespace tessil::cli
