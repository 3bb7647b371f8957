// The progress bar of a long comparison, drawn on standard error only when
// it is a terminal: one line redrawn a few times a second with the stage,
// a bar, the counts and the time left, erased when the work ends.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>

namespace tessil::cli {

// True when `stream` is this process's standard error and that is a terminal.
[[nodiscard]] bool is_terminal_stderr(const std::ostream& stream) noexcept;

class Progress {
 public:
  // Draws on `err` when `enabled`; otherwise every call does nothing.
  Progress(std::ostream& err, bool enabled);
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // A new stage ("reading", "scoring", ...) of `total` steps, from 0.
  void begin(std::string_view stage, std::uint64_t total);
  // `steps` more done; any thread, lock-free.
  void advance(std::uint64_t steps = 1) noexcept { done_.fetch_add(steps, std::memory_order_relaxed); }
  // Erases the bar; no more drawing.
  void end();

 private:
  void draw_loop();
  void draw_line();

  std::ostream& err_;
  const bool enabled_;
  std::atomic<std::uint64_t> done_{0};
  std::mutex mutex_;  // guards the fields below and every write to err_
  std::condition_variable wake_;
  std::string stage_;
  std::uint64_t total_ = 0;
  std::chrono::steady_clock::time_point stage_start_;
  bool stopping_ = false;
  bool drawn_ = false;
  std::thread drawer_;
};

}  // namespace tessil::cli
