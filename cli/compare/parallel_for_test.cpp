#include "cli/compare/parallel_for.h"

#include <gtest/gtest.h>

#include <chrono>
#include <new>
#include <stdexcept>

namespace tessil::cli {
namespace {

// A worker that runs out of memory stops the stage: the exception reaches
// the caller once every thread has stopped, instead of ending the process.
TEST(ParallelFor, AThrowingItemStopsTheStageAndReachesTheCaller) {
  for (const bool on_a_helper : {false, true}) {
    SCOPED_TRACE(on_a_helper);
    std::atomic<std::size_t> begun{0};
    EXPECT_THROW(parallel_for(4, 10'000,
                              [&](std::size_t worker, std::size_t item) {
                                begun.fetch_add(1);
                                if ((worker != 0) == on_a_helper && (worker == 0 || item >= 100)) {
                                  throw std::bad_alloc();
                                }
                                std::this_thread::sleep_for(std::chrono::microseconds(10));
                              }),
                 std::bad_alloc);
    EXPECT_LT(begun.load(), 10'000u);
  }
}

TEST(ParallelFor, EveryItemRunsOnceOnAnyNumberOfThreads) {
  for (const std::size_t threads : {1, 3, 64}) {
    std::vector<std::atomic<int>> runs(1000);
    parallel_for(threads, runs.size(), [&](std::size_t worker, std::size_t item) {
      EXPECT_LT(worker, threads);
      runs[item].fetch_add(1);
    });
    for (const auto& count : runs) EXPECT_EQ(count.load(), 1);
  }
}

}  // namespace
}  // namespace tessil::cli
