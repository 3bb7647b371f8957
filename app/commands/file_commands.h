// import_source and export_report: the two commands that move data between
// Studio and the file system through the native dialogs. Both run as one
// blocking job each; neither ever overwrites, deletes or renames a file.
#pragma once

#include <expected>
#include <optional>
#include <string_view>

#include "app/commands/dialog_service.h"
#include "app/commands/documents.h"
#include "app/commands/source_file.h"
#include "app/commands/studio_error.h"
#include "app/commands/studio_state.h"
#include "engine/engine.h"

namespace tessil::app {

// The open dialog ("Python source": py, pyw), then the file read by the
// import rules (source_file.h). Nothing when the user cancels;
// STUDIO_IMPORT_PATH when the choice is not a local path (empty or relative).
// Never takes the analysis lock.
[[nodiscard]] std::expected<std::optional<SourceFile>, StudioError> import_source(DialogService& dialogs);

// Under the lock: the latest analysis must be `analysis_id`
// (STUDIO_STALE_ANALYSIS otherwise) and, with the representation, its
// diagnostic is ensured; the response and diagnostic are copied out and the
// lock released. Then, without the lock: the indented report is built, the
// save dialog ("JSON report": json, "tessil-analysis.json") is shown and the
// report is written to a new file (report_file.h). True when written, false
// when the user cancels; STUDIO_EXPORT_PATH when the choice is not a local
// path. No dialog is shown when the lock, the identifier or the diagnostic
// fails.
[[nodiscard]] std::expected<bool, StudioError> export_report(StudioState& state, DialogService& dialogs,
                                                             std::string_view analysis_id, bool include_representation,
                                                             const MonotonicClock& clock = read_monotonic_clock);

}  // namespace tessil::app
