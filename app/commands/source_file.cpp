#include "app/commands/source_file.h"

#include "engine/bounded_reader.h"
#include "engine/deployment.h"
#include "engine/regular_file.h"
#include "engine/utf8.h"

namespace tessil::app {
namespace {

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

std::expected<std::string, StudioError> read_source_bytes(const RegularFile& file) {
  if (file.size > deployment::kMaxSourceBytes) return std::unexpected(failure(StudioFailure::ImportTooLarge));
  auto bytes = read_contents(file.fd.get());
  if (!bytes) return std::unexpected(bytes.error());
  // A regular file holds the bytes it reports. Files of /proc and /sys report
  // 0 or 4096 bytes whatever they produce: they are not source files.
  if (bytes->size() != file.size) return std::unexpected(failure(StudioFailure::ImportType));
  return bytes;
}

std::expected<SourceFile, StudioError> read_source_file(const std::filesystem::path& path) {
  auto file = open_regular_file(path);
  if (!file) {
    const bool not_regular = file.error().reason == OpenRegularError::Reason::NotRegular;
    return std::unexpected(failure(not_regular ? StudioFailure::ImportType : StudioFailure::ImportIo));
  }
  auto bytes = read_source_bytes(*file);
  if (!bytes) return std::unexpected(bytes.error());
  if (check_utf8(*bytes)) return std::unexpected(failure(StudioFailure::SourceEncoding));
  return SourceFile{source_display_name(path), std::move(*bytes)};
}

}  // namespace tessil::app
