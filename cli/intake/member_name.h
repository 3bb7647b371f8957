// The name of an archive member as a path inside the archive, or why it is
// no such path. Names are only ever shown and matched, never opened: a
// member named "../x" or "/etc/x" is refused so that nobody is led to
// believe it sits outside the archive.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace tessil::cli {

enum class MemberNameFault : std::uint8_t {
  Empty,     // nothing left once "." and empty components are dropped
  Absolute,  // begins with '/' or a drive ("C:")
  Climbs,    // holds a ".." component
};

// One line for people: "an empty name", "an absolute name", "a name that climbs out of the archive ('..')".
[[nodiscard]] std::string_view member_name_fault_text(MemberNameFault fault) noexcept;

// `raw` with '\' read as '/' (archives made on Windows), "." and empty
// components dropped:
//   member_path("./alice//solution.py") -> "alice/solution.py"
//   member_path("alice/../../x.py")     -> Climbs
[[nodiscard]] std::expected<std::string, MemberNameFault> member_path(std::string_view raw);

// Whether a member at `path` is left out as the folder walk leaves folders
// out: inside a hidden folder, __pycache__ or the __MACOSX folder of
// resource forks that macOS adds to the archives it makes.
[[nodiscard]] bool in_left_out_folder(std::string_view path) noexcept;

// The final component of `path`.
[[nodiscard]] std::string_view member_file_name(std::string_view path) noexcept;

}  // namespace tessil::cli
