// Reading an archive of submissions as a folder, in memory: nothing is ever
// unpacked to disk, and a member's name is only shown, never opened. A
// `.zip`, `.tar`, `.tar.gz`/`.tgz` or `.tar.xz`/`.txz`, and an archive inside
// it (one per student, as course platforms export them) to a depth of
// ArchiveBounds::depth.
//
// Against hostile archives: each member taken is read up to its byte limit
// and no further; the whole tree is refused when it unpacks to more than a
// cap, at a compression ratio no source archive has, holds more members than
// a cap or more bytes than memory should. A member with an absolute name,
// `..`, a link, a device, one nested too deep or inside itself, is listed
// with the reason it is not taken.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tessil::cli {

struct ArchiveBounds {
  std::uint64_t unpacked_bytes = std::uint64_t{2} << 30;  // what the whole tree unpacks to
  std::uint64_t held_bytes = std::uint64_t{1} << 30;      // members' bytes kept, nested archives included
  std::uint64_t ratio = 100;                              // unpacked per packed byte of one archive...
  std::uint64_t ratio_floor = std::uint64_t{16} << 20;    // ...once it unpacks to more than this
  std::uint64_t members = 50000;                          // entries of the whole tree
  int depth = 2;                                          // the archive given is depth 1
};

// Whether a file of this name is read as an archive.
[[nodiscard]] bool is_archive_name(std::string_view name) noexcept;

// Why a member is not taken.
enum class MemberSkipKind : std::uint8_t {
  UnsafeName,        // absolute, climbing out ("..") or empty
  Link,              // a symbolic or hard link
  Special,           // a device, FIFO or socket
  TooLarge,          // over its byte limit
  Unreadable,        // its data cannot be read (damaged, encrypted, an unknown method)
  Duplicate,         // a second member of the same name
  NestedTooDeep,     // an archive deeper than ArchiveBounds::depth
  NestedLoop,        // an archive holding a copy of an archive it sits in
  NestedUnreadable,  // an archive inside that cannot be read as one
};

struct MemberSkip {
  MemberSkipKind kind = MemberSkipKind::Unreadable;
  std::string message;  // one line for people

  friend bool operator==(const MemberSkip&, const MemberSkip&) = default;
};

struct ArchiveMember {
  // Inside the archive given, a nested archive's members after its name and
  // "!/": "alice/solution.py", "bob.zip!/solution.py".
  std::string path;
  std::string bytes;  // a member taken; empty when skipped
  std::optional<MemberSkip> skip;
};

struct ArchiveListing {
  std::vector<ArchiveMember> members;  // in archive order
  // Every folder inside, named or implied by a member's path, and every
  // nested archive read, by path: where a submission may be found empty.
  std::vector<std::string> folders;
};

struct ArchiveFailure {
  enum class Kind : std::uint8_t {
    Unreadable,  // not an archive of a known kind, or damaged
    Bound,       // over one of ArchiveBounds' caps
  };
  Kind kind = Kind::Unreadable;
  std::string message;  // one line for people
};

// The byte limit of a member taken at `path` (as ArchiveMember::path names
// it); nothing for a member not taken. Archives are always taken, as folders
// are.
using MemberLimit = std::function<std::optional<std::uint64_t>(std::string_view path)>;

// The members of the archive held in `bytes`, in archive order: each member
// taken (with its bytes) or listed with why not, and each unsafe name.
[[nodiscard]] std::expected<ArchiveListing, ArchiveFailure> read_archive(std::span<const char> bytes,
                                                                         const MemberLimit& limit,
                                                                         const ArchiveBounds& bounds = {});

// The same for the open regular file `fd` of `size` bytes, read from its
// start; the caller keeps and closes it.
[[nodiscard]] std::expected<ArchiveListing, ArchiveFailure> read_archive_file(int fd, std::uint64_t size,
                                                                              const MemberLimit& limit,
                                                                              const ArchiveBounds& bounds = {});

}  // namespace tessil::cli
