#include "studio/commands/source_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>

#include "engine/deployment.h"
#include "engine/utf8.h"

namespace tessil::studio {
namespace {

constexpr std::size_t kReadBufferBytes = 8192;
constexpr std::size_t kReadCeiling = deployment::kMaxSourceBytes + 1;

// Closes the descriptor on every path out of read_source_file.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  [[nodiscard]] int get() const { return fd_; }

 private:
  int fd_;
};

// `bytes` with each maximal ill-formed subpart replaced by U+FFFD.
std::string with_replacement_characters(std::string_view bytes) {
  std::string out;
  while (const auto fault = check_utf8(bytes)) {
    out.append(bytes.substr(0, fault->valid_prefix));
    out += "\xEF\xBF\xBD";
    bytes.remove_prefix(fault->valid_prefix + fault->sequence_length);
  }
  out.append(bytes);
  return out;
}

StudioError failure(StudioFailure f) { return StudioError::of(f); }

// Reads to end of file, never more than kReadCeiling bytes in all.
std::expected<std::string, StudioError> read_bounded(int fd) {
  std::string bytes;
  std::array<char, kReadBufferBytes> buffer{};
  while (bytes.size() < kReadCeiling) {
    const std::size_t ask = std::min(buffer.size(), kReadCeiling - bytes.size());
    const ssize_t got = ::read(fd, buffer.data(), ask);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(failure(StudioFailure::ImportIo));
    }
    if (got == 0) return bytes;
    bytes.append(buffer.data(), static_cast<std::size_t>(got));
  }
  // The file grew past the limit after its size was checked.
  return std::unexpected(failure(StudioFailure::ImportTooLarge));
}

}  // namespace

std::string source_display_name(const std::filesystem::path& path) {
  const std::filesystem::path name = path.filename();
  if (name.empty()) return "source.py";
  return with_replacement_characters(name.native());
}

std::expected<SourceFile, StudioError> read_source_file(const std::filesystem::path& path) {
  // Metadata first, following links, so a pipe, device or directory is
  // refused without ever being opened (opening a FIFO can block forever).
  struct stat before {};
  if (::stat(path.c_str(), &before) != 0) return std::unexpected(failure(StudioFailure::ImportIo));
  if (!S_ISREG(before.st_mode)) return std::unexpected(failure(StudioFailure::ImportType));

  // O_NONBLOCK: if the path was swapped for a FIFO since stat, open must not
  // wait for a writer; the fstat below then refuses it.
  const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (fd.get() < 0) return std::unexpected(failure(StudioFailure::ImportIo));

  struct stat opened {};
  if (::fstat(fd.get(), &opened) != 0) return std::unexpected(failure(StudioFailure::ImportIo));
  if (!S_ISREG(opened.st_mode)) return std::unexpected(failure(StudioFailure::ImportType));
  if (static_cast<std::uint64_t>(opened.st_size) > deployment::kMaxSourceBytes) {
    return std::unexpected(failure(StudioFailure::ImportTooLarge));
  }

  auto bytes = read_bounded(fd.get());
  if (!bytes) return std::unexpected(bytes.error());
  if (check_utf8(*bytes)) return std::unexpected(failure(StudioFailure::SourceEncoding));
  return SourceFile{source_display_name(path), std::move(*bytes)};
}

}  // namespace tessil::studio
