// Standard output for a command: a stream whose bytes reach the descriptor
// whenever the command flushes it (and whenever its buffer fills), so that
// a command that flushes knows its output was written before it says so,
// and a failed write (a full disk, a file-size limit, a closed pipe) is seen
// with its reason and turns the command's success into a failure.
#pragma once

#include <array>
#include <ostream>
#include <streambuf>

namespace tessil::cli {

class StandardOutput {
 public:
  explicit StandardOutput(int fd) : buffer_(fd), stream_(&buffer_) {}
  StandardOutput(const StandardOutput&) = delete;
  StandardOutput& operator=(const StandardOutput&) = delete;

  [[nodiscard]] std::ostream& stream() noexcept { return stream_; }

  // Flushes what is left. Returns `status` when every byte was written;
  // otherwise returns 1 (or `status` when that already reports a failure)
  // and writes "tessil: cannot write to standard output: <reason>" to `err`,
  // unless the command saw its stream fail and reported that itself.
  [[nodiscard]] int finish(int status, std::ostream& err);

 private:
  class Buffer : public std::streambuf {
   public:
    explicit Buffer(int fd) : fd_(fd) { setp(bytes_.data(), bytes_.data() + bytes_.size()); }
    [[nodiscard]] int error_number() const noexcept { return error_number_; }

   protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* bytes, std::streamsize count) override;
    int sync() override;

   private:
    bool drain();

    int fd_;
    int error_number_ = 0;  // of the first failed write; nothing is written after it
    std::array<char, 65536> bytes_{};
  };

  Buffer buffer_;
  std::ostream stream_;
};

}  // namespace tessil::cli
