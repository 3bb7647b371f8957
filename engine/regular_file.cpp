#include "engine/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

namespace tessil {
namespace {

std::unexpected<OpenRegularError> failed(OpenRegularError::Reason reason, int error_number) {
  return std::unexpected(OpenRegularError{reason, error_number});
}

}  // namespace

std::expected<RegularFile, OpenRegularError> open_regular_file(const std::filesystem::path& path) {
  using Reason = OpenRegularError::Reason;
  struct stat before {};
  if (::stat(path.c_str(), &before) != 0) return failed(Reason::Metadata, errno);
  if (!S_ISREG(before.st_mode)) return failed(Reason::NotRegular, 0);

  // O_NOCTTY: a terminal swapped in must not become ours.
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (fd.get() < 0) return failed(Reason::Open, errno);
  struct stat opened {};
  if (::fstat(fd.get(), &opened) != 0) return failed(Reason::Metadata, errno);
  if (!S_ISREG(opened.st_mode)) return failed(Reason::NotRegular, 0);

  // Reads of a regular file do not block anyway; some network and FUSE file
  // systems would take O_NONBLOCK as a reason to answer EAGAIN.
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return failed(Reason::Open, errno);
  return RegularFile{std::move(fd), static_cast<std::uint64_t>(opened.st_size)};
}

}  // namespace tessil
