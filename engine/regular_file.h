// Opening a file that must be a regular file, without ever blocking on what
// else may sit at its path. The path's metadata is read first, so a FIFO, a
// device or a directory there is refused without being opened; the open is
// non-blocking and stays so, so neither a FIFO swapped in after that check
// nor a regular file that produces its bytes on demand (a /proc or tracing
// file) can stop a read; and the opened descriptor is checked again, so what
// is read is what was checked.
//
// A file found earlier (by a folder walk) is opened as the one found: the
// same device and inode, and, where the walk saw no symbolic link, opened
// without following one, so a link swapped in meanwhile cannot lead the read
// out of the folder.
#pragma once

#include <sys/stat.h>

#include <compare>
#include <cstdint>
#include <expected>
#include <filesystem>

#include "engine/file_descriptor.h"

namespace tessil {

// Which file a path named when it was looked at.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;

  friend auto operator<=>(const FileIdentity&, const FileIdentity&) = default;
};

[[nodiscard]] FileIdentity identity_of(const struct stat& status) noexcept;

// A file as a walk found it: its identity, and whether its path was a
// symbolic link (then followed) or not (then never followed).
struct FoundIdentity {
  FileIdentity identity;
  bool through_link = false;

  friend bool operator==(const FoundIdentity&, const FoundIdentity&) = default;
};

struct OpenRegularError {
  enum class Reason : std::uint8_t {
    Metadata,    // stat(2) or fstat(2) failed (absent, dangling link, no permission)
    NotRegular,  // the path or the opened file is not a regular file
    Open,        // open(2) failed
    Replaced,    // not the file that was found: another file, or a link where there was none
  };
  Reason reason = Reason::Metadata;
  int error_number = 0;  // errno of the failed call; 0 for NotRegular and Replaced

  friend bool operator==(const OpenRegularError&, const OpenRegularError&) = default;
};

struct RegularFile {
  FileDescriptor fd;   // open read-only, non-blocking, closed on exec
  std::uint64_t size;  // what the opened file reports
};

// Opens `path` read-only, following links. Which error when: see
// OpenRegularError (never Replaced).
[[nodiscard]] std::expected<RegularFile, OpenRegularError> open_regular_file(const std::filesystem::path& path);

// Opens `path` read-only as the file `found`: Replaced when the path now
// names another file, or is a link where the walk saw none.
[[nodiscard]] std::expected<RegularFile, OpenRegularError> open_found_file(const std::filesystem::path& path,
                                                                           const FoundIdentity& found);

}  // namespace tessil
