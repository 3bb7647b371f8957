/*
 * Turns raw member names into relative paths with '/' between components, and answers questions
 * about such paths. The helpers for folders and file names look for '/' alone, so a name with
 * backslashes has to go through member_path first.
 */
#include "cli/intake/member_name.h"

#include <algorithm>
#include <cctype>

namespace tessil::cli {

std::string_view member_name_fault_text(MemberNameFault fault) noexcept {
  switch (fault) {
    case MemberNameFault::Empty: return "an empty name";
    case MemberNameFault::Absolute: return "an absolute name";
    case MemberNameFault::Climbs: return "a name that climbs out of the archive ('..')";
  }
  return "an unusable name";
}

std::expected<std::string, MemberNameFault> member_path(std::string_view raw) {
  std::string name(raw);
  // Done before the checks below, so that "\x.py" and "..\x.py" are refused like their '/' forms.
  for (char& c : name) {
    if (c == '\\') c = '/';
  }
  const bool drive = name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0])) != 0;
  if (name.starts_with('/') || drive) return std::unexpected(MemberNameFault::Absolute);
  std::string path;
  // The bound includes size(), so "a/" yields "a" and then an empty part; the clamped slash moves
  // start past the end and stops the loop.
  for (std::size_t start = 0; start <= name.size();) {
    const std::size_t slash = std::min(name.find('/', start), name.size());
    const std::string_view part = std::string_view(name).substr(start, slash - start);
    start = slash + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") return std::unexpected(MemberNameFault::Climbs);
    if (!path.empty()) path += '/';
    path += part;
  }
  if (path.empty()) return std::unexpected(MemberNameFault::Empty);
  return path;
}

bool in_left_out_folder(std::string_view path) noexcept {
  for (std::size_t start = 0;;) {
    const std::size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) return false;  // the last component is the file
    const std::string_view folder = path.substr(start, slash - start);
    if (folder.starts_with('.') || folder == "__pycache__" || folder == "__MACOSX") return true;
    start = slash + 1;
  }
}

std::string_view member_file_name(std::string_view path) noexcept {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace tessil::cli
