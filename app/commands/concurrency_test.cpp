// Many threads issuing the lock-taking commands at once: the analysis lock
// is only tried, so every refusal is STUDIO_BUSY, nothing waits, and the
// engine never runs without the lock held. Run under ThreadSanitizer by
// `make test` (build/tsan).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/commands/analysis_commands.h"
#include "app/commands/dispatch.h"
#include "app/commands/file_commands.h"
#include "app/testing/studio_fixture.h"
#include "engine/testing/scratch_directory.h"

namespace tessil::app {
namespace {

using tessil::testing::ScratchDirectory;

using testing::ScriptedDialogs;
using testing::StartedStudio;

constexpr int kThreads = 8;
constexpr int kRounds = 40;

// Measures whether engine work of two calls ever overlaps, from inside the
// work itself. Every reading of clock() takes the next number of one global
// count; a watched call's span runs from its first reading to its last. The
// commands read the clock only inside their locked region, so the spans of
// calls that keep to the lock are disjoint: one call's last reading comes
// before its unlock, which comes before the next holder's first reading.
// Two spans that interleave are two calls in the engine at once, whatever
// happens after the lock is released.
class OverlapMeter {
 public:
  [[nodiscard]] MonotonicClock clock() {
    return [this] {
      const std::uint64_t tick = ticks_.fetch_add(1);
      if (Span* span = current()) {
        if (!span->first) span->first = tick;
        span->last = tick;
        if (on_first_reading_ && span->first == tick) on_first_reading_();
      }
      std::this_thread::yield();
      return read_monotonic_clock();
    };
  }

  // Runs `call` on this thread and keeps the span of its clock readings.
  template <typename Call>
  auto watch(Call&& call) {
    Span span;
    current() = &span;
    auto result = call();
    current() = nullptr;
    if (span.first) {
      const std::lock_guard lock(mutex_);
      spans_.push_back(span);
    }
    return result;
  }

  // Called on the first reading of each watched call (for the test below
  // that forces two calls into the engine together).
  void on_first_reading(std::function<void()> hook) { on_first_reading_ = std::move(hook); }

  // How many watched calls began before every earlier one (in order of
  // their first readings) had ended.
  [[nodiscard]] int overlaps() {
    const std::lock_guard lock(mutex_);
    std::ranges::sort(spans_, {}, &Span::first);
    int count = 0;
    std::uint64_t latest_end = 0;
    for (std::size_t i = 0; i < spans_.size(); ++i) {
      count += i > 0 && *spans_[i].first < latest_end;
      latest_end = std::max(latest_end, spans_[i].last);
    }
    return count;
  }

 private:
  struct Span {
    std::optional<std::uint64_t> first;
    std::uint64_t last = 0;
  };
  static Span*& current() {
    thread_local Span* span = nullptr;
    return span;
  }

  std::atomic<std::uint64_t> ticks_{0};
  std::function<void()> on_first_reading_;
  std::mutex mutex_;
  std::vector<Span> spans_;
};

TEST(Concurrency, LockTakingCommandsNeverOverlapAndRefuseAsBusy) {
  StartedStudio studio;
  StudioState& state = studio.state();
  ScratchDirectory dir;
  OverlapMeter meter;
  const MonotonicClock watching_clock = meter.clock();
  // The pause after each call, once the lock is released, is where a
  // measure taken outside the locked region saw overlaps that were none.
  const auto watched = [&](auto&& command) {
    auto result = meter.watch(command);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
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
            // Its reconstruction reads the clock under the lock; the dialog
            // and the write after it read none.
            const auto r =
                watched([&] { return export_report(state, dialogs, latest, round % 2 == 0, watching_clock); });
            record(r ? std::nullopt : std::optional(r.error()));
          }
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();

  EXPECT_EQ(meter.overlaps(), 0);
  EXPECT_EQ(other_errors.load(), 0);
  EXPECT_GT(successes.load(), 0);
  // Identifiers are unique and gap-free: 1..n for n successful analyses.
  const std::set<std::string> unique(analysis_ids.begin(), analysis_ids.end());
  EXPECT_EQ(unique.size(), analysis_ids.size());
  for (std::size_t i = 1; i <= analysis_ids.size(); ++i) EXPECT_TRUE(unique.contains(std::to_string(i)));
  // After the storm the lock is free and not poisoned.
  EXPECT_TRUE(state.analysis().try_lock().has_value());
}

// The meter itself: two analyses that really run together, straight on the
// engine without the lock, held inside it until both have begun.
TEST(Concurrency, TheOverlapMeterSeesTwoAnalysesInTheEngineAtOnce) {
  StartedStudio studio;
  const Engine& engine = *studio.state().engine();
  OverlapMeter meter;
  std::barrier both_inside(2);
  meter.on_first_reading([&] { both_inside.arrive_and_wait(); });
  const MonotonicClock clock = meter.clock();
  std::vector<std::thread> threads;
  for (int t = 0; t < 2; ++t) {
    threads.emplace_back([&] { meter.watch([&] { return engine.analyse("x = 1", "y = 2", clock); }); });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(meter.overlaps(), 1);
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
}  // namespace tessil::app
