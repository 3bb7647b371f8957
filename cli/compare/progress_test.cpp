#include "cli/compare/progress.h"

#include <gtest/gtest.h>

#include <mutex>
#include <sstream>
#include <thread>

namespace tessil::cli {
namespace {

// A stream the drawing thread writes to while the test reads it.
class LockedStream : public std::stringbuf {
 public:
  std::string text() {
    const std::lock_guard lock(mutex_);
    return str();
  }

 protected:
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    const std::lock_guard lock(mutex_);
    return std::stringbuf::xsputn(s, n);
  }
  int_type overflow(int_type c) override {
    const std::lock_guard lock(mutex_);
    return std::stringbuf::overflow(c);
  }

 private:
  std::recursive_mutex mutex_;  // stringbuf::xsputn may call overflow
};

TEST(Progress, DrawsOneLineWithCountsAndErasesItAtTheEnd) {
  LockedStream buffer;
  std::ostream err(&buffer);
  Progress progress(err, true);
  progress.begin("scoring pairs", 10);
  progress.advance(4);
  for (int waited = 0; waited < 200 && buffer.text().find("4/10") == std::string::npos; ++waited) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  progress.end();
  const std::string text = buffer.text();
  EXPECT_NE(text.find("\rscoring pairs [############..................] 4/10, "), std::string::npos) << text;
  EXPECT_EQ(text.substr(text.size() - 4), "\r\x1b[K") << "the bar is erased";
  EXPECT_EQ(text.find('\n'), std::string::npos) << "never a new line";
}

TEST(Progress, DisabledWritesNothing) {
  std::ostringstream err;
  Progress progress(err, false);
  progress.begin("reading and encoding", 3);
  progress.advance(3);
  progress.end();
  EXPECT_EQ(err.str(), "");
}

}  // namespace
}  // namespace tessil::cli
