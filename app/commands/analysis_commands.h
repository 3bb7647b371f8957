// The commands over the engine and the latest-analysis slot, driven directly
// with their dependencies (the dispatcher and the tests call them alike):
//
//   engine_info             main thread, no lock
//   analyze_sources         blocking job, holds the lock for the whole job
//   inspect_representation  blocking job, holds the lock for the whole job
//   count_tokens            blocking job, holds the lock for the whole job
//   clear_analysis          main thread, holds the lock for one comparison
//
// The lock is only tried: held gives STUDIO_BUSY at once, poisoned gives
// STUDIO_INTERNAL. Identifiers are compared byte for byte.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "app/commands/documents.h"
#include "app/commands/studio_error.h"
#include "app/commands/studio_state.h"
#include "engine/engine.h"

namespace tessil::app {

// The deployment descriptor, or the error start-up kept.
[[nodiscard]] std::expected<DeploymentDescriptor, StudioError> engine_info(const StudioState& state);

// Tries the lock, drops the previous analysis, checks A then B (size over
// 65536 bytes, then blank by Unicode White_Space), returns the start-up error
// if there is no engine, analyses, and stores the record under the next
// decimal identifier. A failure stores nothing and consumes no identifier.
// STUDIO_INTERNAL for timings outside the JSON safe-integer range or whose
// total is below the sum of the stages, and for an exhausted counter.
// `clock` is the engine's monotonic clock (tests play readings).
[[nodiscard]] std::expected<AnalysisResponse, StudioError> analyze_sources(
    StudioState& state, std::string source_a, std::string source_b, const MonotonicClock& clock = read_monotonic_clock);

// The cached diagnostic of the latest analysis named `analysis_id`, built
// once (ensure_diagnostic) and identical on every later call.
// STUDIO_STALE_ANALYSIS when that analysis is not the latest.
[[nodiscard]] std::expected<RepresentationDiagnostic, StudioError> inspect_representation(
    StudioState& state, std::string_view analysis_id, const MonotonicClock& clock = read_monotonic_clock);

// The token counts of the two stored texts of the latest analysis named
// `analysis_id`, scanned again. STUDIO_STALE_ANALYSIS when that analysis is
// not the latest; the other failures as ensure_diagnostic's.
[[nodiscard]] std::expected<TokenCounts, StudioError> count_tokens(StudioState& state, std::string_view analysis_id);

// Drops the latest analysis if it is `analysis_id`; any other identifier is
// not an error and changes nothing.
[[nodiscard]] std::expected<void, StudioError> clear_analysis(StudioState& state, std::string_view analysis_id);

// With the lock held: fills `record.cached_diagnostic` unless it is already
// there. Without an engine, the start-up error; a stored text that breaks the
// source contract, STUDIO_ENGINE_FAILURE (ENGINE_SOURCE_VALIDATION); a failed
// reconstruction, STUDIO_DIAGNOSTIC_FAILURE with the representation code; an
// inconsistent one or a duration above 2^53 - 1 ns, STUDIO_INTERNAL. On a
// failure the record stays without a diagnostic.
[[nodiscard]] std::expected<void, StudioError> ensure_diagnostic(const StudioState& state, AnalysisRecord& record,
                                                                 const MonotonicClock& clock);

// The latest record if its identifier is `analysis_id`, else STUDIO_STALE_ANALYSIS.
[[nodiscard]] std::expected<AnalysisRecord*, StudioError> latest_record(AnalysisSlot& slot,
                                                                        std::string_view analysis_id);

// STUDIO_BUSY for a held lock, STUDIO_INTERNAL for a poisoned one.
[[nodiscard]] StudioError lock_refusal_error(LockRefusal refusal);

}  // namespace tessil::app
