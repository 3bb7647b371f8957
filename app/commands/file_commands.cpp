/*
 * Implements the import and export commands on top of the dialog service and the file helpers.
 * Import asks for a path, checks that it is absolute and reads the file. Export first copies the
 * analysis out of the locked slot, then builds the document, and only then shows the dialog and
 * writes. That order keeps the slot free while the user decides.
 */
#include "app/commands/file_commands.h"

#include "app/commands/analysis_commands.h"
#include "app/commands/report_file.h"

namespace tessil::app {
namespace {

// A dialog answer that names no local file: the service could not turn the
// choice (a remote location, say) into an absolute file-system path.
bool is_local_path(const std::filesystem::path& path) { return path.is_absolute(); }

// Holds values rather than references into the slot, because a later analysis may replace the
// record once the lock is gone.
struct ReportContent {
  AnalysisResponse analysis;
  std::optional<RepresentationDiagnostic> diagnostics;
};

// Everything export needs from the slot, copied out under the lock.
std::expected<ReportContent, StudioError> copy_report_content(StudioState& state, std::string_view analysis_id,
                                                              bool include_representation,
                                                              const MonotonicClock& clock) {
  // Does not wait: a slot in use is refused at once. The guard lives until the function returns,
  // so the record stays valid while it is copied.
  auto slot = state.analysis().try_lock();
  if (!slot) return std::unexpected(lock_refusal_error(slot.error()));
  const auto record = latest_record(**slot, analysis_id);
  if (!record) return std::unexpected(record.error());
  // Diagnostics start empty even if the record already has a cached one, so a report that did not
  // ask for them says null.
  ReportContent content{(*record)->response, std::nullopt};
  if (include_representation) {
    // Must run before the next line, which reads the cache that this call makes sure is filled.
    if (auto ensured = ensure_diagnostic(state, **record, clock); !ensured) return std::unexpected(ensured.error());
    content.diagnostics = (*record)->cached_diagnostic;
  }
  return content;
}

}  // namespace

std::expected<std::optional<SourceFile>, StudioError> import_source(DialogService& dialogs) {
  const auto chosen = dialogs.choose_open(FileDialogRequest{"Python source", {"py", "pyw"}, ""});
  if (!chosen) return std::optional<SourceFile>{};
  if (!is_local_path(*chosen)) return std::unexpected(StudioError::of(StudioFailure::ImportPath));
  auto source = read_source_file(*chosen);
  if (!source) return std::unexpected(source.error());
  return std::optional<SourceFile>(std::move(*source));
}

std::expected<bool, StudioError> export_report(StudioState& state, DialogService& dialogs, std::string_view analysis_id,
                                               bool include_representation, const MonotonicClock& clock) {
  auto content = copy_report_content(state, analysis_id, include_representation, clock);
  if (!content) return std::unexpected(content.error());
  // The lock is released: the dialog and the write block nobody.
  const std::string document = report_document(content->analysis, content->diagnostics);

  const auto chosen = dialogs.choose_save(FileDialogRequest{"JSON report", {"json"}, "tessil-analysis.json"});
  if (!chosen) return false;
  if (!is_local_path(*chosen)) return std::unexpected(StudioError::of(StudioFailure::ExportPath));
  if (auto written = write_new_report(*chosen, document); !written) return std::unexpected(written.error());
  return true;
}

}  // namespace tessil::app
