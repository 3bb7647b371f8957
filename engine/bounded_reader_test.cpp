#include "engine/bounded_reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>

#include "engine/testing/model_files.h"

namespace tessil {
namespace {

// A scripted reader: each step either delivers bytes (at most the step's
// count, never more than asked unless `overreport`), or fails with errno.
struct Step {
  std::int64_t result;  // bytes to deliver, or -1
  int error_number = 0;
  bool overreport = false;  // report `result` even when more than asked
};

struct ScriptedReader {
  std::deque<Step> steps;
  std::vector<std::size_t> asked;
  std::uint8_t next_byte = 0;

  RawRead function() {
    return [this](std::span<std::uint8_t> destination) -> std::int64_t {
      asked.push_back(destination.size());
      if (steps.empty()) return 0;
      const Step step = steps.front();
      steps.pop_front();
      if (step.result < 0) {
        errno = step.error_number;
        return -1;
      }
      const auto deliver = std::min<std::size_t>(static_cast<std::size_t>(step.result), destination.size());
      for (std::size_t i = 0; i < deliver; ++i) destination[i] = next_byte++;
      return step.overreport ? step.result : static_cast<std::int64_t>(deliver);
    };
  }
};

TEST(BoundedReader, AsksAtMostOneBytePastTheLimitIn8192BytePieces) {
  EXPECT_EQ(next_read_size(100, 0), 101U);
  EXPECT_EQ(next_read_size(100, 100), 1U);
  EXPECT_EQ(next_read_size(1048576, 0), 8192U);
  EXPECT_EQ(next_read_size(8191, 0), 8192U);
  EXPECT_EQ(next_read_size(8190, 0), 8191U);
  EXPECT_EQ(next_read_size(UINT64_MAX, 0), 8192U);
}

TEST(BoundedReader, ShortAndInterruptedReadsGoOnToTheEnd) {
  ScriptedReader reader;
  reader.steps = {{3}, {-1, EINTR}, {1}, {-1, EINTR}, {5}, {0}};
  auto data = read_bounded(reader.function(), 20);
  ASSERT_TRUE(data.has_value());
  EXPECT_EQ(data->size(), 9U);
  for (std::size_t i = 0; i < data->size(); ++i) EXPECT_EQ((*data)[i], i);
  // Each ask is min(limit - read + 1, 8192); retries ask the same again.
  EXPECT_EQ(reader.asked, (std::vector<std::size_t>{21, 18, 18, 17, 17, 12}));
}

TEST(BoundedReader, FileOfExactlyTheLimitIsAcceptedOneMoreIsTooLarge) {
  ScriptedReader exact;
  exact.steps = {{10}, {0}};
  ASSERT_TRUE(read_bounded(exact.function(), 10).has_value());

  ScriptedReader over;
  over.steps = {{10}, {1}, {0}};
  auto data = read_bounded(over.function(), 10);
  ASSERT_FALSE(data.has_value());
  EXPECT_EQ(data.error().reason, BoundedReadError::Reason::TooLarge);
  EXPECT_EQ(data.error().limit, 10U);
  // The read that proved it asked exactly one byte, and nothing was read after.
  EXPECT_EQ(over.asked, (std::vector<std::size_t>{11, 1}));
}

TEST(BoundedReader, ReadErrorsAndOverReportsAreIoErrors) {
  ScriptedReader failing;
  failing.steps = {{4}, {-1, EIO}};
  auto failed = read_bounded(failing.function(), 100);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().reason, BoundedReadError::Reason::Io);
  EXPECT_EQ(failed.error().io, (IoError{IoError::Step::Read, EIO}));

  ScriptedReader lying;
  lying.steps = {{102, 0, true}};
  auto lied = read_bounded(lying.function(), 100);
  ASSERT_FALSE(lied.has_value());
  EXPECT_EQ(lied.error().reason, BoundedReadError::Reason::Io);
  EXPECT_EQ(lied.error().io.step, IoError::Step::InvalidData);
  EXPECT_EQ(lied.error().io.describe(), "reader returned an invalid byte count");
}

TEST(BoundedReader, ReadsARealFileAndReportsAMissingOne) {
  testing::ScratchDirectory dir;
  std::string content(20000, 'x');
  content[19999] = 'y';
  testing::write_file(dir.path() / "f", content);
  auto data = read_file_bounded(dir.path() / "f", 20000);
  ASSERT_TRUE(data.has_value());
  EXPECT_EQ(std::string(data->begin(), data->end()), content);

  auto too_large = read_file_bounded(dir.path() / "f", 19999);
  ASSERT_FALSE(too_large.has_value());
  EXPECT_EQ(too_large.error().reason, BoundedReadError::Reason::TooLarge);

  auto missing = read_file_bounded(dir.path() / "absent", 100);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().io, (IoError{IoError::Step::Open, ENOENT}));
  EXPECT_EQ(missing.error().io.describe(), "No such file or directory");
}

TEST(BoundedReader, DrainsAnOpenDescriptorAndLeavesItToTheCaller) {
  // A pipe reports no size, as a file that grows after its size was read:
  // only the limit stops the reading.
  for (const std::size_t length : {std::size_t{5}, std::size_t{6}}) {
    SCOPED_TRACE(length);
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const std::string content(length, 'p');
    ASSERT_EQ(::write(ends[1], content.data(), content.size()), static_cast<ssize_t>(content.size()));
    ::close(ends[1]);
    const auto data = read_descriptor_bounded(ends[0], 5);
    if (length <= 5) {
      ASSERT_TRUE(data.has_value());
      EXPECT_EQ(std::string(data->begin(), data->end()), content);
    } else {
      ASSERT_FALSE(data.has_value());
      EXPECT_EQ(data.error().reason, BoundedReadError::Reason::TooLarge);
    }
    EXPECT_EQ(::close(ends[0]), 0);  // still open: the caller closes it
  }
}

}  // namespace
}  // namespace tessil
