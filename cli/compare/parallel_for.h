// Runs work items on a few threads that take the next item as they finish
// one. Results are stored by item index, so they never depend on which
// thread ran what.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

namespace tessil::cli {

// The CPUs this process may run on (taskset and cgroups included), at least 1.
[[nodiscard]] std::size_t available_cores() noexcept;

// Calls `work(worker, item)` once for every item in 0..count-1 on
// min(jobs, count) threads (the calling thread is one of them); `worker`
// is 0..threads-1. Returns when every item is done. `work` must not throw.
template <typename Work>
void parallel_for(std::size_t jobs, std::size_t count, Work&& work) {
  std::atomic<std::size_t> next{0};
  const auto run = [&](std::size_t worker) {
    for (std::size_t item = next.fetch_add(1); item < count; item = next.fetch_add(1)) work(worker, item);
  };
  const std::size_t threads = std::max<std::size_t>(1, std::min(jobs, count));
  std::vector<std::jthread> helpers;
  helpers.reserve(threads - 1);
  for (std::size_t worker = 1; worker < threads; ++worker) helpers.emplace_back(run, worker);
  run(0);
}

// The number of threads parallel_for starts for `jobs` and `count`.
[[nodiscard]] inline std::size_t worker_count(std::size_t jobs, std::size_t count) noexcept {
  return std::max<std::size_t>(1, std::min(jobs, count));
}

}  // namespace tessil::cli
