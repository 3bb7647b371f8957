#include "studio/commands/source_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>

#include "engine/bounded_reader.h"
#include "engine/deployment.h"
#include "engine/file_descriptor.h"
#include "engine/utf8.h"

namespace tessil::studio {
namespace {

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

// The whole open file, never more than 65537 bytes read: the 65537th byte
// means it grew past the limit after its size was checked.
std::expected<std::string, StudioError> read_contents(int fd) {
  const auto bytes = read_descriptor_bounded(fd, deployment::kMaxSourceBytes);
  if (!bytes) {
    switch (bytes.error().reason) {
      case BoundedReadError::Reason::Io: return std::unexpected(failure(StudioFailure::ImportIo));
      case BoundedReadError::Reason::LengthOverflow:
      case BoundedReadError::Reason::TooLarge: return std::unexpected(failure(StudioFailure::ImportTooLarge));
      case BoundedReadError::Reason::Allocation: return std::unexpected(failure(StudioFailure::Internal));
    }
    return std::unexpected(failure(StudioFailure::Internal));
  }
  return std::string(bytes->begin(), bytes->end());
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

  auto bytes = read_contents(fd.get());
  if (!bytes) return std::unexpected(bytes.error());
  if (check_utf8(*bytes)) return std::unexpected(failure(StudioFailure::SourceEncoding));
  return SourceFile{source_display_name(path), std::move(*bytes)};
}

}  // namespace tessil::studio
