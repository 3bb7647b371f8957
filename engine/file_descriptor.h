// FileDescriptor: owns one open POSIX file descriptor and closes it exactly
// once, when it goes out of scope, on every path out of its reader.
#pragma once

#include <unistd.h>

#include <utility>

namespace tessil {

class FileDescriptor {
 public:
  // Adopts `fd`; a negative value (a failed open) owns nothing.
  explicit FileDescriptor(int fd) noexcept : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  FileDescriptor& operator=(FileDescriptor&&) = delete;

  [[nodiscard]] int get() const noexcept { return fd_; }

 private:
  int fd_;
};

}  // namespace tessil
