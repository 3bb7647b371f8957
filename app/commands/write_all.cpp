/*
 * Sends a view to a descriptor piece by piece, dropping what each write accepted; an empty view
 * returns 0 without writing.
 */
#include "app/commands/write_all.h"

#include <unistd.h>

#include <cerrno>

namespace tessil::app {

int write_all(int fd, std::string_view bytes) noexcept {
  while (!bytes.empty()) {
    const ssize_t wrote = ::write(fd, bytes.data(), bytes.size());
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(wrote));
  }
  return 0;
}

}  // namespace tessil::app
