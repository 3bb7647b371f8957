#include "studio/shell/job_pool.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

namespace tessil::studio {
namespace {

// Runs `job` on the pool and spins the main context until it is done.
struct Finished {
  app::CommandResult result;
  std::thread::id done_on;
};

Finished run_to_end(app::CommandJob job) {
  std::optional<Finished> finished;
  run_blocking(std::move(job), [&](app::CommandResult result) {
    finished = Finished{std::move(result), std::this_thread::get_id()};
  });
  while (!finished) g_main_context_iteration(nullptr, TRUE);
  return std::move(*finished);
}

TEST(JobPool, RunsTheJobOffTheCallerThreadAndAnswersOnIt) {
  std::thread::id ran_on;
  const Finished finished = run_to_end([&]() -> app::CommandResult {
    ran_on = std::this_thread::get_id();
    return std::string("true");
  });
  ASSERT_TRUE(finished.result);
  EXPECT_EQ(*finished.result, "true");
  EXPECT_NE(ran_on, std::this_thread::get_id());
  EXPECT_EQ(finished.done_on, std::this_thread::get_id());
}

TEST(JobPool, PassesAStudioErrorThrough) {
  const Finished finished = run_to_end(
      []() -> app::CommandResult { return std::unexpected(app::StudioError::of(app::StudioFailure::StaleAnalysis)); });
  ASSERT_FALSE(finished.result);
  EXPECT_EQ(finished.result.error(), app::StudioError::of(app::StudioFailure::StaleAnalysis));
}

TEST(JobPool, TurnsAnyEscapedExceptionIntoInternal) {
  const app::CommandJob throwers[] = {
      []() -> app::CommandResult { throw std::runtime_error("boom"); },
      []() -> app::CommandResult { throw 42; },
      []() -> app::CommandResult { return std::string().substr(1); },
  };
  for (const auto& job : throwers) {
    const Finished finished = run_to_end(job);
    ASSERT_FALSE(finished.result);
    EXPECT_EQ(finished.result.error(), app::internal_error());
  }
}

TEST(JobPool, ReleasesTheCompletionOnTheCallerThread) {
  // The completion owns main-thread objects (a bridge reply and its page
  // context). GLib may drop the task on the pool thread; the completion must
  // still go on the caller's. Many jobs at once give that ordering its chance.
  struct Sentinel {
    std::atomic<int>* off_thread;
    std::atomic<int>* released;
    std::thread::id owner;
    ~Sentinel() {
      if (std::this_thread::get_id() != owner) ++*off_thread;
      ++*released;
    }
  };
  constexpr int kJobs = 64;
  std::atomic<int> off_thread{0};
  std::atomic<int> released{0};
  int called = 0;
  for (int i = 0; i < kJobs; ++i) {
    auto sentinel = std::make_shared<Sentinel>(&off_thread, &released, std::this_thread::get_id());
    run_blocking([]() -> app::CommandResult { return std::string("null"); },
                 [sentinel = std::move(sentinel), &called](app::CommandResult) { ++called; });
  }
  while (called < kJobs || released.load() < kJobs) g_main_context_iteration(nullptr, FALSE);
  EXPECT_EQ(off_thread.load(), 0);
}

TEST(JobPool, RunsJobsSideBySide) {
  // Two jobs that each wait for the other can only finish on two threads.
  std::atomic<int> arrived{0};
  const app::CommandJob meet = [&]() -> app::CommandResult {
    ++arrived;
    while (arrived.load() < 2) std::this_thread::yield();
    return std::string("null");
  };
  int done = 0;
  run_blocking(meet, [&](app::CommandResult r) { done += r.has_value(); });
  run_blocking(meet, [&](app::CommandResult r) { done += r.has_value(); });
  while (done < 2) g_main_context_iteration(nullptr, TRUE);
  EXPECT_EQ(done, 2);
}

}  // namespace
}  // namespace tessil::studio
