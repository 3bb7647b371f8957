// Opening a file that must be a regular file, without ever blocking on what
// else may sit at its path. The path's metadata is read first (following
// links), so a FIFO, a device or a directory there is refused without being
// opened; the open is non-blocking, so a FIFO swapped in after that check
// has no writer to wait for; and the opened descriptor is checked again, so
// what is read is what was checked.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>

#include "engine/file_descriptor.h"

namespace tessil {

struct OpenRegularError {
  enum class Reason : std::uint8_t {
    Metadata,    // stat(2) or fstat(2) failed (absent, dangling link, no permission)
    NotRegular,  // the path or the opened file is not a regular file
    Open,        // open(2) failed
  };
  Reason reason = Reason::Metadata;
  int error_number = 0;  // errno of the failed call; 0 for NotRegular

  friend bool operator==(const OpenRegularError&, const OpenRegularError&) = default;
};

struct RegularFile {
  FileDescriptor fd;   // open read-only, blocking reads, closed on exec
  std::uint64_t size;  // what the opened file reports
};

// Opens `path` read-only. Which error when: see OpenRegularError.
[[nodiscard]] std::expected<RegularFile, OpenRegularError> open_regular_file(const std::filesystem::path& path);

}  // namespace tessil
