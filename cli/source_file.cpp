#include "cli/source_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace tessil::cli {
namespace {

constexpr std::size_t kReadBufferBytes = 8192;

// Closes the descriptor on every way out of the reader.
class FileDescriptor {
 public:
  explicit FileDescriptor(int descriptor) noexcept : descriptor_(descriptor) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (descriptor_ >= 0) ::close(descriptor_);
  }
  [[nodiscard]] int get() const noexcept { return descriptor_; }

 private:
  int descriptor_;
};

SourceFileError unreadable(int error_number) { return {SourceFileError::Reason::Unreadable, error_number, {}}; }

}  // namespace

std::expected<std::string, SourceFileError> read_source_file(const std::filesystem::path& path) {
  const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) return std::unexpected(unreadable(errno));
  std::string text;
  std::array<char, kReadBufferBytes> buffer{};
  // Asking for at most one byte past the limit is enough to tell "too large".
  while (text.size() <= kMaxSourceFileBytes) {
    const std::size_t wanted = std::min(buffer.size(), kMaxSourceFileBytes + 1 - text.size());
    const ssize_t got = ::read(file.get(), buffer.data(), wanted);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(unreadable(errno));
    }
    if (got == 0) break;
    text.append(buffer.data(), static_cast<std::size_t>(got));
  }
  if (text.size() > kMaxSourceFileBytes) return std::unexpected(SourceFileError{SourceFileError::Reason::TooLarge, 0, {}});
  if (const std::optional<Utf8Error> fault = check_utf8(text)) {
    return std::unexpected(SourceFileError{SourceFileError::Reason::NotUtf8, 0, *fault});
  }
  return text;
}

std::string describe(const SourceFileError& error, const std::filesystem::path& path) {
  const std::string name = "'" + path.string() + "'";
  switch (error.reason) {
    case SourceFileError::Reason::Unreadable:
      return "cannot read " + name + ": " + std::strerror(error.error_number);
    case SourceFileError::Reason::TooLarge:
      return name + " is larger than " + std::to_string(kMaxSourceFileBytes) + " bytes";
    case SourceFileError::Reason::NotUtf8: {
      const bool truncated = error.utf8.kind == Utf8Error::Kind::Truncated;
      return name + " is not UTF-8: " + (truncated ? "it ends inside a character" : "invalid byte sequence") +
             " at byte " + std::to_string(error.utf8.valid_prefix);
    }
  }
  return name + " cannot be used";
}

}  // namespace tessil::cli
