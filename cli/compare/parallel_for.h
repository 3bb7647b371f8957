// Runs work items on a few threads that take the next item as they finish
// one. Results are stored by item index, so they never depend on which
// thread ran what.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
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

// Calls `work(worker, item)` once for every item in 0..count-1 on up to
// `threads` threads (the calling thread is one of them); `worker` is
// 0..threads-1. A thread the system will not start leaves its share to the
// others. Returns when every item is done; when `work` throws (out of
// memory), no further item is begun and the first exception is thrown here
// once every thread has stopped.
template <typename Work>
void parallel_for(std::size_t threads, std::size_t count, Work&& work) {
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  std::exception_ptr failure;
  std::mutex failure_lock;
  const auto run = [&](std::size_t worker) noexcept {
    try {
      for (std::size_t item = next.fetch_add(1); item < count && !failed.load(); item = next.fetch_add(1)) {
        work(worker, item);
      }
    } catch (...) {
      const std::lock_guard lock(failure_lock);
      if (!failure) failure = std::current_exception();
      failed.store(true);
    }
  };
  threads = std::max<std::size_t>(1, threads);
  {
    std::vector<std::jthread> helpers;
    try {
      helpers.reserve(threads - 1);
      for (std::size_t worker = 1; worker < threads; ++worker) helpers.emplace_back(run, worker);
    } catch (const std::exception&) {
      // Fewer threads (the system's limit on threads or memory): the same
      // items, and so the same results, on those already running.
    }
    run(0);
  }
  if (failure) std::rethrow_exception(failure);
}

}  // namespace tessil::cli
