#include "engine/regular_file.h"

#include <fcntl.h>

#include <cerrno>
#include <optional>

namespace tessil {
namespace {

std::unexpected<OpenRegularError> failed(OpenRegularError::Reason reason, int error_number) {
  return std::unexpected(OpenRegularError{reason, error_number});
}

std::expected<RegularFile, OpenRegularError> open_checked(const std::filesystem::path& path,
                                                          const std::optional<FoundIdentity>& found) {
  using Reason = OpenRegularError::Reason;
  const bool follow = !found || found->through_link;
  struct stat before {};
  if ((follow ? ::stat(path.c_str(), &before) : ::lstat(path.c_str(), &before)) != 0) {
    return failed(Reason::Metadata, errno);
  }
  if (found && identity_of(before) != found->identity) return failed(Reason::Replaced, 0);
  if (!S_ISREG(before.st_mode)) return failed(Reason::NotRegular, 0);

  // O_NOCTTY: a terminal swapped in must not become ours. O_NONBLOCK is
  // kept: a regular file on a local disk reads the same either way, and one
  // that would make a reader wait answers EAGAIN instead, a read failure.
  const int no_follow = follow ? 0 : O_NOFOLLOW;
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | no_follow));
  if (fd.get() < 0) {
    if (errno == ELOOP && !follow) return failed(Reason::Replaced, 0);
    return failed(Reason::Open, errno);
  }
  struct stat opened {};
  if (::fstat(fd.get(), &opened) != 0) return failed(Reason::Metadata, errno);
  if (found && identity_of(opened) != found->identity) return failed(Reason::Replaced, 0);
  if (!S_ISREG(opened.st_mode)) return failed(Reason::NotRegular, 0);
  return RegularFile{std::move(fd), static_cast<std::uint64_t>(opened.st_size)};
}

}  // namespace

FileIdentity identity_of(const struct stat& status) noexcept {
  return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

std::expected<RegularFile, OpenRegularError> open_regular_file(const std::filesystem::path& path) {
  return open_checked(path, std::nullopt);
}

std::expected<RegularFile, OpenRegularError> open_found_file(const std::filesystem::path& path,
                                                             const FoundIdentity& found) {
  return open_checked(path, found);
}

}  // namespace tessil
