/*
 * Runs the analysis commands over one slot that holds at most the latest analysis. analyze_sources
 * empties the slot and refills it on success; the other slot commands find that record again by
 * its identifier, and inspect_representation leaves its diagnostic in it for later calls. A
 * command that uses the slot keeps its lock guard until it returns, whereas latest_record and
 * ensure_diagnostic take no lock and rely on the caller's.
 */
#include "app/commands/analysis_commands.h"

#include <limits>

#include "app/commands/engine_failures.h"
#include "app/commands/sequence_diagnostic.h"
#include "app/commands/source_checks.h"
#include "engine/decimal.h"
#include "engine/hex.h"
#include "engine/records.h"

namespace tessil::app {
namespace {

std::unexpected<StudioError> fail(StudioFailure failure) { return std::unexpected(StudioError::of(failure)); }

// The analysis itself, with the lock held and the slot already emptied.
std::expected<AnalysisResponse, StudioError> analyse_locked(const StudioState& state, AnalysisSlot& slot,
                                                            std::string& source_a, std::string& source_b,
                                                            const MonotonicClock& clock) {
  // A is checked completely before B, so a blank A is reported even if B is too large. Both come
  // before the engine check, so a bad source hides a start-up error.
  if (auto error = check_analysis_source(source_a, SourceId::A)) return std::unexpected(*error);
  if (auto error = check_analysis_source(source_b, SourceId::B)) return std::unexpected(*error);
  if (!state.engine()) return std::unexpected(state.engine().error());
  const Engine& engine = *state.engine();

  const EngineOutcome outcome = engine.analyse(source_a, source_b, clock);
  if (!outcome.result) return std::unexpected(analysis_failure(outcome.result.error()));
  // The timings are converted before the counter moves, so a refused duration uses up no
  // identifier.
  const auto timings = StageTimings::from_outcome(outcome);
  if (!timings) return fail(StudioFailure::Internal);
  // At the maximum, the increment would wrap to 0 and identifiers would start to repeat. One below
  // it still succeeds, as 18446744073709551615.
  if (slot.analysis_counter == std::numeric_limits<std::uint64_t>::max()) return fail(StudioFailure::Internal);
  ++slot.analysis_counter;

  AnalysisResponse response;
  response.analysis_id = decimal(slot.analysis_counter);
  response.deployment = describe_deployment(engine, state.resources());
  response.prediction = Prediction::from_output(*outcome.result);
  response.timings_ns = *timings;
  // The sizes must be read before both strings are moved into the record below.
  response.source_a_bytes = source_a.size();
  response.source_b_bytes = source_b.size();
  // The response is copied because the caller gets it too. The empty last field means that no
  // diagnostic has been built yet.
  slot.latest = AnalysisRecord{response, std::move(source_a), std::move(source_b), std::nullopt};
  return response;
}

}  // namespace

StudioError lock_refusal_error(LockRefusal refusal) {
  switch (refusal) {
    case LockRefusal::Busy: return StudioError::of(StudioFailure::Busy);
    case LockRefusal::Poisoned: return StudioError::of(StudioFailure::Internal);
  }
  // Reached only by a value outside the enumerators. Without a default label, a compiler can still
  // warn when a new refusal is not handled.
  return StudioError::of(StudioFailure::Internal);
}

// Touches no slot, so it still answers while the lock is held or poisoned.
std::expected<DeploymentDescriptor, StudioError> engine_info(const StudioState& state) {
  if (!state.engine()) return std::unexpected(state.engine().error());
  return describe_deployment(*state.engine(), state.resources());
}

std::expected<AnalysisResponse, StudioError> analyze_sources(StudioState& state, std::string source_a,
                                                             std::string source_b, const MonotonicClock& clock) {
  auto slot = state.analysis().try_lock();
  if (!slot) return std::unexpected(lock_refusal_error(slot.error()));
  // Whatever happens next, the previous analysis is gone.
  (*slot)->latest.reset();
  return analyse_locked(state, **slot, source_a, source_b, clock);
}

// The pointer leads into the slot: it is valid only while the caller holds the lock and the record
// is not replaced or reset.
std::expected<AnalysisRecord*, StudioError> latest_record(AnalysisSlot& slot, std::string_view analysis_id) {
  if (!slot.latest || slot.latest->response.analysis_id != analysis_id) return fail(StudioFailure::StaleAnalysis);
  return &*slot.latest;
}

std::expected<void, StudioError> ensure_diagnostic(const StudioState& state, AnalysisRecord& record,
                                                   const MonotonicClock& clock) {
  // Comes before the engine check and the first clock reading, so a cached record costs neither.
  if (record.cached_diagnostic) return {};
  if (!state.engine()) return std::unexpected(state.engine().error());
  const Engine& engine = *state.engine();

  // The measured span covers validation, the representation of both texts and both diagnostics.
  const std::chrono::nanoseconds start = clock();
  if (!validate_sources(record.source_a, record.source_b)) return std::unexpected(reconstruction_source_failure());
  const auto pair = engine.represent(record.source_a, record.source_b);
  if (!pair) return std::unexpected(reconstruction_failure(pair.error()));
  const auto first = build_sequence_diagnostic(pair->first);
  const auto second = build_sequence_diagnostic(pair->second);
  if (!first || !second) return fail(StudioFailure::Internal);
  const auto duration = static_cast<std::uint64_t>(elapsed(start, clock()).count());
  // Checked before the cache is written, so a refused duration leaves the record as it was and a
  // later call builds again.
  if (duration > kMaxTimingNanoseconds) return fail(StudioFailure::Internal);

  record.cached_diagnostic =
      RepresentationDiagnostic{record.response.analysis_id, duration, to_hex(pair->vocabulary_digest), *first, *second};
  return {};
}

std::expected<RepresentationDiagnostic, StudioError> inspect_representation(StudioState& state,
                                                                            std::string_view analysis_id,
                                                                            const MonotonicClock& clock) {
  auto slot = state.analysis().try_lock();
  if (!slot) return std::unexpected(lock_refusal_error(slot.error()));
  const auto record = latest_record(**slot, analysis_id);
  if (!record) return std::unexpected(record.error());
  if (auto ensured = ensure_diagnostic(state, **record, clock); !ensured) return std::unexpected(ensured.error());
  // Returns a copy, which the caller can use after the guard has released the slot.
  return *(*record)->cached_diagnostic;
}

// Scans the stored texts anew and neither reads nor fills the cached diagnostic. The counts are
// those before truncation: a text of 5000 tokens gives 5000, not the 1024 retained.
std::expected<TokenCounts, StudioError> count_tokens(StudioState& state, std::string_view analysis_id) {
  auto slot = state.analysis().try_lock();
  if (!slot) return std::unexpected(lock_refusal_error(slot.error()));
  const auto record = latest_record(**slot, analysis_id);
  if (!record) return std::unexpected(record.error());
  if (!state.engine()) return std::unexpected(state.engine().error());
  const AnalysisRecord& latest = **record;
  if (!validate_sources(latest.source_a, latest.source_b)) return std::unexpected(reconstruction_source_failure());
  const auto pair = state.engine()->represent(latest.source_a, latest.source_b);
  if (!pair) return std::unexpected(reconstruction_failure(pair.error()));
  return TokenCounts{latest.response.analysis_id, pair->first.token_count(), pair->second.token_count()};
}

std::expected<void, StudioError> clear_analysis(StudioState& state, std::string_view analysis_id) {
  auto slot = state.analysis().try_lock();
  if (!slot) return std::unexpected(lock_refusal_error(slot.error()));
  // The first test guards the dereference when the slot is empty; that case counts as success too.
  if ((*slot)->latest && (*slot)->latest->response.analysis_id == analysis_id) (*slot)->latest.reset();
  return {};
}

}  // namespace tessil::app
