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

// How many threads a stage starts. `--jobs N` asks for N exactly (never more
// than there are items); by default every core may be used, but a thread is
// only started for at least `per_thread` items, since each costs its start
// and its trigram cache and a short stage ends sooner on fewer threads.
struct ThreadBudget {
  std::size_t jobs = 1;
  bool exact = false;

  [[nodiscard]] std::size_t threads_for(std::size_t count, std::size_t per_thread) const noexcept {
    const std::size_t useful = exact ? count : (count + per_thread - 1) / std::max<std::size_t>(1, per_thread);
    return std::max<std::size_t>(1, std::min(jobs, useful));
  }
};

// Calls `work(worker, item)` once for every item in 0..count-1 on `threads`
// threads (the calling thread is one of them); `worker` is 0..threads-1.
// Returns when every item is done. `work` must not throw.
template <typename Work>
void parallel_for(std::size_t threads, std::size_t count, Work&& work) {
  std::atomic<std::size_t> next{0};
  const auto run = [&](std::size_t worker) {
    for (std::size_t item = next.fetch_add(1); item < count; item = next.fetch_add(1)) work(worker, item);
  };
  threads = std::max<std::size_t>(1, threads);
  std::vector<std::jthread> helpers;
  helpers.reserve(threads - 1);
  for (std::size_t worker = 1; worker < threads; ++worker) helpers.emplace_back(run, worker);
  run(0);
}

}  // namespace tessil::cli
