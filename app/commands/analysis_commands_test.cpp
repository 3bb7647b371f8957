/*
 * Calls the commands directly on a started fixture and checks their results, their exact errors
 * and what the slot holds between calls. Most tests store an analysis and then send further
 * commands to the same studio, so the order of the statements matters: identifiers count up from 1
 * and a later call sees what an earlier one left. Stepping and throwing clocks bring about timing
 * failures and a poisoned lock without any waiting. The last test needs no studio and feeds
 * hand-made token sequences to the diagnostic builder.
 */
#include "app/commands/analysis_commands.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <string>

#include "app/commands/sequence_diagnostic.h"
#include "app/testing/studio_fixture.h"

namespace tessil::app {
namespace {

using testing::source_of_tokens;
using testing::StartedStudio;

StudioError error_of(StudioFailure failure) { return StudioError::of(failure); }

// Appends whole pieces, so the result has piece.size() times `times` bytes, which for multi-byte
// characters is more than the number of characters.
std::string repeat(std::string_view piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

TEST(AnalyzeSources, ChecksSizeThenBlanknessOfAThenB) {
  // Every Unicode White_Space character, in UTF-8.
  const std::string all_white_space =
      "\t\n\v\f\r \xC2\x85\xC2\xA0\xE1\x9A\x80\xE2\x80\x80\xE2\x80\x81\xE2\x80\x82\xE2\x80\x83\xE2\x80\x84"
      "\xE2\x80\x85\xE2\x80\x86\xE2\x80\x87\xE2\x80\x88\xE2\x80\x89\xE2\x80\x8A\xE2\x80\xA8\xE2\x80\xA9"
      "\xE2\x80\xAF\xE2\x81\x9F\xE3\x80\x80";
  struct Row {
    const char* label;
    std::string a;
    std::string b;
    std::optional<StudioFailure> expected;  // nothing: the analysis succeeds
  };
  // The sizes sit on both sides of the limit: 65536 bytes pass and 65537 fail. The two-byte
  // character repeated 32769 times gives 65538 bytes, too many although the character count is far
  // below the limit. Rows that break two rules at once fix which error wins.
  const Row kRows[] = {
      {"A of exactly 65536 bytes", std::string(65536, 'x'), "x", std::nullopt},
      {"A of 65537 bytes", std::string(65537, 'x'), "x", StudioFailure::SourceATooLarge},
      {"B of 65537 bytes", "x", std::string(65537, 'x'), StudioFailure::SourceBTooLarge},
      {"limit counts bytes, not characters", repeat("\xC3\xA9", 32769), "x", StudioFailure::SourceATooLarge},
      {"70000 spaces are too large before blank", std::string(70000, ' '), "x", StudioFailure::SourceATooLarge},
      {"blank A before too-long B", "  ", std::string(65537, 'x'), StudioFailure::EmptySourceA},
      {"empty A", "", "x", StudioFailure::EmptySourceA},
      {"ideographic space and tabs are blank", "\xE3\x80\x80\t\t\xE3\x80\x80", "x", StudioFailure::EmptySourceA},
      {"every White_Space character is blank", "x", all_white_space, StudioFailure::EmptySourceB},
      {"comments alone are no code", "# a comment\n  # another\n", "x", StudioFailure::EmptySourceA},
      {"a shebang, comments and blank lines are no code", "x", "#!/usr/bin/env python3\n\n# main\n\t\n",
       StudioFailure::EmptySourceB},
      {"a docstring, pass and ... are no code", "\"\"\"Doc.\"\"\"\npass\n...;\n", "x", StudioFailure::EmptySourceA},
      {"a name is code", "x", "\"\"\"Doc.\"\"\"\nx\n", std::nullopt},
      {"U+200B is not white space", "\xE2\x80\x8B", "x", std::nullopt},
      {"U+180E is not white space", "x", "\xE1\xA0\x8E", std::nullopt},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.label);
    // A new studio for each row keeps the slot and counter of one row out of the next.
    StartedStudio studio;
    const auto response = analyze_sources(studio.state(), row.a, row.b);
    if (row.expected) {
      ASSERT_FALSE(response.has_value());
      EXPECT_EQ(response.error(), error_of(*row.expected));
    } else {
      ASSERT_TRUE(response.has_value()) << response.error().code();
      // The commands take their sources by value, so the row still has its text to compare with.
      EXPECT_EQ(response->source_a_bytes, row.a.size());
      EXPECT_EQ(response->source_b_bytes, row.b.size());
    }
  }
}

TEST(AnalyzeSources, ResponseCarriesTheDeploymentAndTheEnginesPrediction) {
  StartedStudio studio;
  const auto response = analyze_sources(studio.state(), "def f(x): return x", "def g(y): return y");
  ASSERT_TRUE(response.has_value());
  EXPECT_EQ(response->analysis_id, "1");
  EXPECT_EQ(response->deployment, *engine_info(studio.state()));
  const Engine& engine = *studio.state().engine();
  // Runs the engine again on the same two texts, so the equality below also needs the engine to
  // give the same prediction twice.
  const auto outcome = engine.analyse("def f(x): return x", "def g(y): return y");
  EXPECT_EQ(response->prediction, Prediction::from_output(*outcome.result));
  EXPECT_EQ(response->prediction.parity_tolerance, 1e-5);
  const StageTimings& t = response->timings_ns;
  // Real clock readings have no fixed values, so only the relation between the stages and the
  // total is checked.
  EXPECT_LE(t.validate + t.represent + t.infer, t.total);
}

// The calls form one sequence: success 1, a failure, then successes 2 and 3. The failure leaves no
// gap in the numbers, yet it does cost the stored analysis.
TEST(AnalyzeSources, IdentifiersCountSuccessesOnlyAndFailuresEmptyTheSlot) {
  StartedStudio studio;
  StudioState& state = studio.state();
  EXPECT_EQ(analyze_sources(state, "x", "y")->analysis_id, "1");
  EXPECT_EQ(analyze_sources(state, " ", "y").error(), error_of(StudioFailure::EmptySourceA));
  // The failed call dropped analysis 1 before it validated anything.
  EXPECT_EQ(inspect_representation(state, "1").error(), error_of(StudioFailure::StaleAnalysis));
  EXPECT_EQ(analyze_sources(state, "x", "y")->analysis_id, "2");
  EXPECT_EQ(analyze_sources(state, "x", "y")->analysis_id, "3");
  // Analysis 2 succeeded but was replaced by 3, since the slot keeps only one.
  EXPECT_EQ(inspect_representation(state, "2").error(), error_of(StudioFailure::StaleAnalysis));
  EXPECT_TRUE(inspect_representation(state, "3").has_value());
}

TEST(AnalyzeSources, EngineFailuresKeepTheirKindAsUpstreamCode) {
  StartedStudio studio;
  // Not reachable over the bridge (its strings are UTF-8), but the command
  // takes raw bytes and the engine's contract decides.
  const auto not_utf8 = analyze_sources(studio.state(), "x = '\xE9'", "x");
  // In UTF-8 the byte E9 opens a three-byte sequence, and the quote after it is no continuation
  // byte. The text passes the size and blankness checks, so the refusal comes from the engine.
  EXPECT_EQ(not_utf8.error(), StudioError::with_upstream(StudioFailure::EngineContract, "ENGINE_SOURCE_VALIDATION"));
  EXPECT_EQ(not_utf8.error().message(), "A source exceeds the supported input contract.");

  // Parameters large enough that the first products overflow.
  tessil::testing::ModelFileOptions overflowing;
  // 3e38 is still a finite float, just below the maximum of about 3.4e38, but the product of two
  // such values overflows to infinity.
  overflowing.parameters.embedding.fill(3e38F);
  for (std::size_t channel = 0; channel < inference::kEmbeddingWidth; ++channel) {
    overflowing.parameters.embedding[channel] = 0.0F;  // the padding row stays zero
  }
  overflowing.parameters.kernel.fill(3e38F);
  StartedStudio overflow_studio(overflowing);
  // The model has to load despite its extreme values; otherwise the call below would return a
  // start-up error and never reach inference.
  ASSERT_TRUE(overflow_studio.state().engine().has_value());
  // Three tokens make one window, so the convolution runs.
  const auto inference = analyze_sources(overflow_studio.state(), "x x x", "x");
  ASSERT_FALSE(inference.has_value());
  EXPECT_EQ(inference.error(), StudioError::with_upstream(StudioFailure::EngineExecution, "ENGINE_INFERENCE"));
  EXPECT_EQ(inference.error().message(), "Native model execution failed.");
}

TEST(AnalyzeSources, TimingsOutsideTheSafeRangeAreInternal) {
  StartedStudio studio;
  // Readings that step by 2^53 ns make every duration too large for a JSON number.
  const auto huge = testing::stepping_clock(std::chrono::nanoseconds(0), std::chrono::nanoseconds(1LL << 53));
  // One step is 2^53 ns, just one more than the largest accepted duration of 2^53 - 1. The engine
  // does its work here and the result is discarded afterwards.
  EXPECT_EQ(analyze_sources(studio.state(), "x", "y", huge).error(), error_of(StudioFailure::Internal));
  // No identifier was consumed.
  EXPECT_EQ(analyze_sources(studio.state(), "x", "y")->analysis_id, "1");
}

TEST(AnalyzeSources, ExhaustedCounterIsInternalAndStoresNothing) {
  StartedStudio studio;
  ASSERT_TRUE(analyze_sources(studio.state(), "x", "y").has_value());
  (*studio.state().analysis().try_lock())->analysis_counter = std::numeric_limits<std::uint64_t>::max();
  // The guard in the statement above is a temporary that ends with it, so this call finds the lock
  // free.
  EXPECT_EQ(analyze_sources(studio.state(), "x", "y").error(), error_of(StudioFailure::Internal));
  // Analysis 1 is gone as well: the slot is emptied before the counter is looked at.
  EXPECT_FALSE((*studio.state().analysis().try_lock())->latest.has_value());

  (*studio.state().analysis().try_lock())->analysis_counter = std::numeric_limits<std::uint64_t>::max() - 1;
  // The last usable identifier: the counter goes from 2^64 - 2 to 2^64 - 1, and only the next
  // analysis would be refused.
  EXPECT_EQ(analyze_sources(studio.state(), "x", "y")->analysis_id, "18446744073709551615");
}

TEST(InspectRepresentation, BuildsOnceAndReturnsTheSameDocumentEveryTime) {
  StartedStudio studio;
  // One text fits in the 1024 slots and the other does not, so a single diagnostic shows both
  // cases.
  const auto response = analyze_sources(studio.state(), source_of_tokens(1000), source_of_tokens(5000));
  ASSERT_TRUE(response.has_value());
  // A clock that moves on every reading: a second build would differ.
  const auto clock = testing::stepping_clock(std::chrono::nanoseconds(0), std::chrono::nanoseconds(7));
  const auto first = inspect_representation(studio.state(), "1", clock);
  const auto second = inspect_representation(studio.state(), "1", clock);
  ASSERT_TRUE(first.has_value()) << first.error().code();
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(*first, *second);
  EXPECT_EQ(compact_json(*first), compact_json(*second));
  // A build reads the clock twice, at its start and its end, and these readings are one 7 ns step
  // apart.
  EXPECT_EQ(first->diagnostic_ns, 7u);
  EXPECT_EQ(first->analysis_id, "1");
  // Both are hex text of the digest of the same vocabulary, reached by two routes: the deployment
  // descriptor and the represented pair.
  EXPECT_EQ(first->vocabulary_digest, *response->deployment.vocabulary_digest);

  EXPECT_EQ(first->first.retained_tokens, 1000u);
  // A window spans three tokens, so n tokens in a row give n - 2 windows: 1000 give 998.
  EXPECT_EQ(first->first.valid_windows, 998u);
  EXPECT_FALSE(first->first.truncated);
  EXPECT_EQ(first->second.retained_tokens, 1024u);
  EXPECT_EQ(first->second.padding_tokens, 0u);
  // 1024 slots have 1022 window positions. The windows starting at 510 and 511 are the only ones
  // that cover both slot 511 and slot 512, and a truncated sequence masks them, which leaves 1020.
  EXPECT_EQ(first->second.valid_windows, 1020u);
  EXPECT_FALSE(first->second.valid_window_mask[510]);
  EXPECT_FALSE(first->second.valid_window_mask[511]);
  EXPECT_TRUE(first->second.truncated);
}

TEST(InspectRepresentation, UnknownTokensAreCounted) {
  StartedStudio studio;
  ASSERT_TRUE(analyze_sources(studio.state(), "x + y", "x").has_value());
  const auto diagnostic = inspect_representation(studio.state(), "1");
  ASSERT_TRUE(diagnostic.has_value());
  EXPECT_EQ(diagnostic->first.retained_tokens, 3u);
  EXPECT_EQ(diagnostic->first.unknown_tokens, 1u);  // "+" is not in the fixture vocabulary
  EXPECT_EQ(diagnostic->first.token_ids[1], representation::kUnknownId);
  // A single token is too short for a window of three, and this is a valid diagnostic, not an
  // error.
  EXPECT_EQ(diagnostic->second.valid_windows, 0u);
}

TEST(InspectRepresentation, DurationAboveTheSafeRangeIsInternalAndCachesNothing) {
  StartedStudio studio;
  ASSERT_TRUE(analyze_sources(studio.state(), "x", "y").has_value());
  const auto huge = testing::stepping_clock(std::chrono::nanoseconds(0), std::chrono::nanoseconds(1LL << 53));
  // The duration is known only after both diagnostics are built, so this failure comes at the last
  // step before the cache is written.
  EXPECT_EQ(inspect_representation(studio.state(), "1", huge).error(), error_of(StudioFailure::Internal));
  // A later request tries again.
  EXPECT_TRUE(inspect_representation(studio.state(), "1").has_value());
}

TEST(CountTokens, CountsBothStoredSourcesBeforeTheWindowForTheLatestAnalysisOnly) {
  StartedStudio studio;
  // 5000 tokens exceed the 1024 slots, so a count taken from the retained tokens would show up as
  // 1024.
  ASSERT_TRUE(analyze_sources(studio.state(), source_of_tokens(5000), source_of_tokens(7)).has_value());
  const auto counts = count_tokens(studio.state(), "1");
  ASSERT_TRUE(counts.has_value()) << counts.error().code();
  EXPECT_EQ(*counts, (TokenCounts{"1", 5000, 7}));
  EXPECT_EQ(count_tokens(studio.state(), "2").error(), error_of(StudioFailure::StaleAnalysis));
  ASSERT_TRUE(clear_analysis(studio.state(), "1").has_value());
  // Once cleared, the identifier is as stale as one that was never given out.
  EXPECT_EQ(count_tokens(studio.state(), "1").error(), error_of(StudioFailure::StaleAnalysis));
}

TEST(ClearAnalysis, DropsOnlyTheNamedLatestAnalysis) {
  StartedStudio studio;
  StudioState& state = studio.state();
  EXPECT_TRUE(clear_analysis(state, "1").has_value());  // nothing stored yet: still null
  ASSERT_TRUE(analyze_sources(state, "x", "y").has_value());
  // Near misses of "1": another number, the same number with a leading zero, a trailing space, and
  // nothing at all. Identifiers are compared as text, so none of them matches.
  for (const char* other : {"2", "01", "1 ", ""}) {
    SCOPED_TRACE(other);
    EXPECT_TRUE(clear_analysis(state, other).has_value());
    // Clearing reports success either way, so only this lookup shows that the record is still
    // there.
    EXPECT_TRUE(inspect_representation(state, "1").has_value());
  }
  EXPECT_TRUE(clear_analysis(state, "1").has_value());
  // After a matching clear the same lookup is stale.
  EXPECT_EQ(inspect_representation(state, "1").error(), error_of(StudioFailure::StaleAnalysis));
  // Clearing never touches the counter.
  EXPECT_EQ(analyze_sources(state, "x", "y")->analysis_id, "2");
}

TEST(LockTakingCommands, RefuseAtOnceWhileTheLockIsHeld) {
  StartedStudio studio;
  StudioState& state = studio.state();
  ASSERT_TRUE(analyze_sources(state, "x", "y").has_value());
  {
    // The guard is held on this very thread. The commands below can still return because they only
    // try the lock; one that waited would hang here. The end of the block releases it.
    auto held = state.analysis().try_lock();
    ASSERT_TRUE(held.has_value());
    const StudioError busy = error_of(StudioFailure::Busy);
    EXPECT_EQ(analyze_sources(state, "x", "y").error(), busy);
    EXPECT_EQ(inspect_representation(state, "1").error(), busy);
    EXPECT_EQ(count_tokens(state, "1").error(), busy);
    EXPECT_EQ(clear_analysis(state, "1").error(), busy);
    EXPECT_EQ(busy.message(), "An analysis operation is already running.");
    // Needs no lock, so it is the one command here that still answers.
    EXPECT_TRUE(engine_info(state).has_value());
  }
  // The refused calls changed nothing: analysis 1 is still the latest.
  EXPECT_TRUE(inspect_representation(state, "1").has_value());
  // The refused analysis took no number, so this one follows directly on 1.
  EXPECT_EQ(analyze_sources(state, "x", "y")->analysis_id, "2");
}

TEST(LockTakingCommands, AJobThatThrowsWhileHoldingPoisonsTheLockForGood) {
  StartedStudio studio;
  StudioState& state = studio.state();
  ASSERT_TRUE(analyze_sources(state, "x", "y").has_value());
  // The engine reads the clock while analyze_sources holds the guard, so the exception unwinds
  // through the locked region and poisons the lock.
  const MonotonicClock failing_clock = []() -> std::chrono::nanoseconds { throw std::runtime_error("clock"); };
  EXPECT_THROW((void)analyze_sources(state, "x", "y", failing_clock), std::runtime_error);

  const StudioError internal = error_of(StudioFailure::Internal);
  // The second round shows that being refused does not clear the poison.
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(analyze_sources(state, "x", "y").error(), internal);
    EXPECT_EQ(inspect_representation(state, "1").error(), internal);
    EXPECT_EQ(clear_analysis(state, "1").error(), internal);
  }
  EXPECT_TRUE(engine_info(state).has_value());
}

TEST(SequenceDiagnostic, FollowsTheWindowRulesAndRefusesInconsistentSequences) {
  const Digest digest{};
  // Fills the first slots with the ids 2, 3, 4, 2 and so on, and leaves the rest at zero, the
  // padding. The token count is passed separately so that a sequence can contradict itself.
  const auto sequence = [&](std::size_t filled, std::uint64_t token_count) {
    representation::TokenIds ids{};
    for (std::size_t i = 0; i < filled; ++i) ids[i] = static_cast<std::uint8_t>(2 + i % 3);
    return representation::TokenSequence(ids, digest, token_count);
  };
  struct Row {
    std::uint64_t tokens;
    std::uint64_t valid_windows;
  };
  // The rows sit at the edges of the rules. Three tokens give the first window, 1024 still count
  // as one unbroken run with 1022 windows, and 1025 are truncated and lose two more, giving 1020,
  // the same as 5000.
  for (const Row row :
       {Row{0, 0}, Row{2, 0}, Row{3, 1}, Row{1000, 998}, Row{1024, 1022}, Row{1025, 1020}, Row{5000, 1020}}) {
    SCOPED_TRACE(row.tokens);
    // Longer texts fill all the slots and no more, so padding is 0 from 1024 tokens on.
    const std::size_t filled = static_cast<std::size_t>(std::min<std::uint64_t>(row.tokens, 1024));
    const auto diagnostic = build_sequence_diagnostic(sequence(filled, row.tokens));
    ASSERT_TRUE(diagnostic.has_value());
    EXPECT_EQ(diagnostic->retained_tokens, filled);
    EXPECT_EQ(diagnostic->padding_tokens, 1024 - filled);
    EXPECT_EQ(diagnostic->valid_windows, row.valid_windows);
    // The mask and the number are separate fields and have to agree.
    EXPECT_EQ(diagnostic->valid_window_mask.count(), row.valid_windows);
    EXPECT_EQ(diagnostic->truncated, row.tokens > 1024);
  }
  // A padding id among the retained slots is an inconsistent reconstruction.
  EXPECT_FALSE(build_sequence_diagnostic(sequence(9, 10)).has_value());
}

}  // namespace
}  // namespace tessil::app
