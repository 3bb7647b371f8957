#include "app/commands/report_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "app/commands/write_all.h"

namespace tessil::app {
namespace {

std::unexpected<StudioError> incomplete() { return std::unexpected(StudioError::of(StudioFailure::ExportIncomplete)); }

}  // namespace

std::expected<void, StudioError> write_report_to(int fd, std::string_view document) {
  if (write_all(fd, document) != 0 || write_all(fd, "\n") != 0) return incomplete();
  if (::fsync(fd) != 0) return incomplete();
  return {};
}

std::expected<void, StudioError> write_new_report(const std::filesystem::path& path, std::string_view document) {
  // O_EXCL: the report never replaces a file, and never follows a link left
  // at the chosen name, even when the user agreed to replace it.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) {
    return std::unexpected(
        StudioError::of(errno == EEXIST ? StudioFailure::ExportExists : StudioFailure::ExportCreate));
  }
  const auto written = write_report_to(fd, document);
  // A failed close can be the first report of lost data (network file
  // systems), so it too leaves the report incomplete.
  const bool closed = ::close(fd) == 0;
  if (!written) return written;
  if (!closed) return incomplete();
  return {};
}

}  // namespace tessil::app
