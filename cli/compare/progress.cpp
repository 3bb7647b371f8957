#include "cli/compare/progress.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>

namespace tessil::cli {
namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(150);
constexpr std::size_t kBarWidth = 30;

std::string duration_text(double seconds) {
  const auto whole = static_cast<long long>(seconds + 0.5);
  char text[32];
  if (whole >= 60) {
    std::snprintf(text, sizeof text, "%lldm%02llds", whole / 60, whole % 60);
  } else {
    std::snprintf(text, sizeof text, "%llds", whole);
  }
  return text;
}

}  // namespace

bool is_terminal_stderr(const std::ostream& stream) noexcept {
  return stream.rdbuf() == std::cerr.rdbuf() && ::isatty(STDERR_FILENO) == 1;
}

Progress::Progress(std::ostream& err, bool enabled) : err_(err), enabled_(enabled) {
  if (enabled_) drawer_ = std::thread([this] { draw_loop(); });
}

Progress::~Progress() { end(); }

void Progress::begin(std::string_view stage, std::uint64_t total) {
  if (!enabled_) return;
  const std::lock_guard lock(mutex_);
  stage_ = stage;
  total_ = total;
  done_.store(0, std::memory_order_relaxed);
  stage_start_ = std::chrono::steady_clock::now();
}

void Progress::end() {
  if (!enabled_) return;
  {
    const std::lock_guard lock(mutex_);
    if (stopping_) return;
    stopping_ = true;
  }
  wake_.notify_all();
  drawer_.join();
  if (drawn_) err_ << "\r\x1b[K" << std::flush;
}

void Progress::draw_loop() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    wake_.wait_for(lock, kRedrawInterval, [this] { return stopping_; });
    if (!stopping_ && !stage_.empty()) draw_line();
  }
}

void Progress::draw_line() {
  const std::uint64_t done = std::min(done_.load(std::memory_order_relaxed), total_);
  const double share = total_ == 0 ? 1.0 : static_cast<double>(done) / static_cast<double>(total_);
  const auto filled = static_cast<std::size_t>(share * kBarWidth);
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - stage_start_).count();
  std::string line = "\r" + stage_ + " [" + std::string(filled, '#') + std::string(kBarWidth - filled, '.') + "] " +
                     std::to_string(done) + "/" + std::to_string(total_);
  if (done > 0 && done < total_) line += ", " + duration_text(elapsed / share - elapsed) + " left";
  err_ << line << "\x1b[K" << std::flush;
  drawn_ = true;
}

}  // namespace tessil::cli
