#include "cli/standard_output.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "cli/command.h"

namespace tessil::cli {
namespace {

// 0 when every byte is written, else the errno of the failed write.
int write_all(int fd, std::string_view bytes) {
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

}  // namespace

int deliver_output(int status, std::string_view output, int fd, std::ostream& err) {
  const int error_number = write_all(fd, output);
  if (error_number == 0) return status;
  err << "tessil: cannot write to standard output: " << std::strerror(error_number) << '\n' << std::flush;
  return status == kExitSuccess ? kExitFailure : status;
}

}  // namespace tessil::cli
