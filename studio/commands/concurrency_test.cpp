// Many threads issuing the lock-taking commands at once: the analysis lock
// is only tried, so every refusal is STUDIO_BUSY, nothing waits, and the
// engine never runs without the lock held. Run under ThreadSanitizer by
// `make test` (build/tsan).
#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "studio/commands/analysis_commands.h"
#include "studio/commands/dispatch.h"
#include "studio/commands/file_commands.h"
#include "studio/testing/studio_fixture.h"
#include "studio/testing/test_directory.h"

namespace tessil::studio {
namespace {

using testing::ScriptedDialogs;
using testing::StartedStudio;

constexpr int kThreads = 8;
constexpr int kRounds = 40;

TEST(Concurrency, LockTakingCommandsNeverOverlapAndRefuseAsBusy) {
  StartedStudio studio;
  StudioState& state = studio.state();
  TestDirectory dir;

  // Every clock reading happens inside Engine::analyse or a reconstruction.
  // A thread's first reading in a call marks its engine work as running
  // until the call returns; two running at once is an overlap.
  std::atomic<int> running{0};
  std::atomic<int> overlaps{0};
  thread_local bool armed = false;
  thread_local bool ran = false;
  const MonotonicClock watching_clock = [&] {
    if (armed) {
      armed = false;
      ran = true;
      if (running.fetch_add(1) != 0) ++overlaps;
    }
    std::this_thread::yield();
    return read_monotonic_clock();
  };
  const auto watched = [&](auto&& command) {
    armed = true;
    ran = false;
    auto result = command();
    if (ran) running.fetch_sub(1);
    armed = false;
    return result;
  };

  std::mutex results_mutex;
  std::vector<std::string> analysis_ids;
  std::atomic<int> successes{0};
  std::atomic<int> busy{0};
  std::atomic<int> other_errors{0};
  const auto record = [&](const std::optional<StudioError>& error) {
    if (!error) {
      ++successes;
    } else if (*error == StudioError::of(StudioFailure::Busy)) {
      ++busy;
    } else if (*error != StudioError::of(StudioFailure::StaleAnalysis)) {
      ++other_errors;
    }
  };

  std::barrier start(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      ScriptedDialogs dialogs;
      start.arrive_and_wait();
      for (int round = 0; round < kRounds; ++round) {
        const std::string latest = std::to_string(round + 1);
        switch ((t + round) % 4) {
          case 0: {
            const auto r = watched(
                [&] { return analyze_sources(state, testing::source_of_tokens(200), "x ( x", watching_clock); });
            if (r) {
              const std::lock_guard lock(results_mutex);
              analysis_ids.push_back(r->analysis_id);
            }
            record(r ? std::nullopt : std::optional(r.error()));
            break;
          }
          case 1: {
            const auto r = watched([&] { return inspect_representation(state, latest, watching_clock); });
            record(r ? std::nullopt : std::optional(r.error()));
            break;
          }
          case 2: {
            const auto r = clear_analysis(state, latest);
            record(r ? std::nullopt : std::optional(r.error()));
            break;
          }
          default: {
            dialogs.answer = dir.path() / ("r-" + std::to_string(t) + "-" + std::to_string(round) + ".json");
            // Not watched: export keeps running after it releases the lock.
            const auto r = export_report(state, dialogs, latest, round % 2 == 0);
            record(r ? std::nullopt : std::optional(r.error()));
          }
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();

  EXPECT_EQ(overlaps.load(), 0);
  EXPECT_EQ(other_errors.load(), 0);
  EXPECT_GT(successes.load(), 0);
  // Identifiers are unique and gap-free: 1..n for n successful analyses.
  const std::set<std::string> unique(analysis_ids.begin(), analysis_ids.end());
  EXPECT_EQ(unique.size(), analysis_ids.size());
  for (std::size_t i = 1; i <= analysis_ids.size(); ++i) EXPECT_TRUE(unique.contains(std::to_string(i)));
  // After the storm the lock is free and not poisoned.
  EXPECT_TRUE(state.analysis().try_lock().has_value());
}

TEST(Concurrency, OneAnalysisRunningMakesEveryOtherLockTakerBusy) {
  StartedStudio studio;
  StudioState& state = studio.state();
  ASSERT_TRUE(analyze_sources(state, "x", "y").has_value());

  std::atomic<bool> entered{false};
  std::atomic<bool> release{false};
  // The running analysis parks inside the engine until the others are refused.
  const MonotonicClock parking_clock = [&] {
    if (!entered.exchange(true)) {
      while (!release.load()) std::this_thread::yield();
    }
    return read_monotonic_clock();
  };
  std::thread running([&] { EXPECT_EQ(analyze_sources(state, "x", "y", parking_clock)->analysis_id, "2"); });
  while (!entered.load()) std::this_thread::yield();

  std::vector<std::thread> others;
  std::atomic<int> busy{0};
  for (int t = 0; t < kThreads; ++t) {
    others.emplace_back([&] {
      ScriptedDialogs dialogs;
      const StudioError expected = StudioError::of(StudioFailure::Busy);
      busy += analyze_sources(state, "x", "y").error() == expected;
      busy += inspect_representation(state, "1").error() == expected;
      busy += clear_analysis(state, "1").error() == expected;
      busy += export_report(state, dialogs, "1", false).error() == expected;
    });
  }
  for (std::thread& thread : others) thread.join();
  release = true;
  running.join();
  EXPECT_EQ(busy.load(), 4 * kThreads);
}

TEST(Concurrency, AJobThatThrowsWhileHoldingTheLockPoisonsItForEveryThread) {
  StartedStudio studio;
  auto dialogs = std::make_shared<ScriptedDialogs>();
  StudioState& state = studio.state();
  ASSERT_TRUE(analyze_sources(state, "x", "y").has_value());

  // The job as the pool runs it: an exception escapes, the pool answers
  // STUDIO_INTERNAL.
  std::thread pool_thread([&] {
    const CommandJob job = [&]() -> CommandResult {
      const MonotonicClock failing = []() -> std::chrono::nanoseconds { throw std::runtime_error("failed"); };
      return compact_json(*inspect_representation(state, "1", failing));
    };
    CommandResult answer;
    try {
      answer = job();
    } catch (...) {
      answer = std::unexpected(internal_error());
    }
    EXPECT_EQ(answer.error(), StudioError::of(StudioFailure::Internal));
  });
  pool_thread.join();

  std::vector<std::thread> threads;
  std::atomic<int> internal{0};
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      const StudioError expected = StudioError::of(StudioFailure::Internal);
      internal += analyze_sources(state, "x", "y").error() == expected;
      internal += inspect_representation(state, "1").error() == expected;
      internal += clear_analysis(state, "1").error() == expected;
      internal += export_report(state, *dialogs, "1", false).error() == expected;
      internal += engine_info(state).has_value();
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(internal.load(), 5 * kThreads);
  EXPECT_EQ(dialogs->shown, 0);
}

}  // namespace
}  // namespace tessil::studio
