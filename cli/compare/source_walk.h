// Finding the submissions' files: each PATH is a file or a folder walked
// recursively, in a deterministic order (paths sorted byte-wise).
//
// In a folder: files whose name matches one of the globs; hidden folders
// (a name starting with '.') and __pycache__ are not entered. A symbolic
// link is followed only when its target lies inside the PATH's own tree; a
// folder already entered (a loop, or a second link to it) is not entered
// again. A link out of the tree, a dangling link, a link to a file that is
// found anyway and a second spelling of a file's path (overlapping PATHs)
// are kept as found files with the reason they are not used; so is a folder
// that is not entered for one of those reasons, as its path with a '/' at
// the end.
//
// Each folder is listed through a descriptor checked to be the folder that
// was found, and its entries are looked at through that descriptor without
// following links, so a folder or file swapped for a link while the walk
// runs is never taken for what was there: every file is found with the
// identity it had (FoundIdentity), which its reader checks again.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/regular_file.h"

namespace tessil::cli {

// Why a found file takes no part in the comparison.
enum class SkipCode : std::uint8_t {
  Unreadable,         // cannot be opened or read, or is no regular file (a dangling link), or a
                      // folder that cannot be listed
  TooLarge,           // over the deployment's source limit
  NotUtf8,            // not well-formed UTF-8
  Blank,              // no code: white space, comments, docstrings, pass
  OutsideTree,        // a symbolic link that leads out of the walked tree
  LinkedTwice,        // a symbolic link to a file that is compared under another path
  FoundTwice,         // a file compared under another spelling of its path (PATHs that overlap)
  ArchiveUnreadable,  // an archive (or one inside an archive) that cannot be read as one
  ArchiveRefused,     // an archive over a bound: its size unpacked, its ratio, its members
  UnsafeName,         // an archive member named outside the archive (absolute, "..")
  LinkMember,         // an archive member that is a link, which is not followed
  SpecialMember,      // an archive member that is a device, FIFO or socket
  NestedTooDeep,      // an archive nested deeper than two levels, or inside a copy of itself
  BadNotebook,        // a notebook that is not valid JSON or not of format 4
  NotPython,          // taken by --include but no Python: binary, or JSON
  Undecodable,        // a coding declaration the bytes do not follow, or one not known here
};

// "UNREADABLE", "TOO_LARGE", "NOT_UTF8", "BLANK", "OUTSIDE_TREE", "LINKED_TWICE",
// "FOUND_TWICE", "UNREADABLE_ARCHIVE", "ARCHIVE_REFUSED", "UNSAFE_NAME",
// "LINK_MEMBER", "SPECIAL_MEMBER", "NESTED_TOO_DEEP", "BAD_NOTEBOOK",
// "NOT_PYTHON", "UNDECODABLE".
[[nodiscard]] std::string_view skip_code_name(SkipCode code) noexcept;

struct Skip {
  SkipCode code = SkipCode::Unreadable;
  std::string message;  // one line for people, e.g. "larger than 65536 bytes"

  friend bool operator==(const Skip&, const Skip&) = default;
};

struct FoundFile {
  std::string path;        // as the user named it: the PATH, then the walked names
  std::string submission;  // the file itself, or with --by-folder its subfolder of a PATH
  std::optional<Skip> skip;
  FoundIdentity identity{};  // the file the walk found (usable files)
  // An archive member (cli/compare/archive_sources.h): the archive file it is
  // read from, its path inside, and its bytes, read with the archive.
  std::string archive{};
  std::string member{};
  std::string contents{};

  friend bool operator==(const FoundFile&, const FoundFile&) = default;
};

struct WalkRequest {
  std::vector<std::string> paths;
  std::vector<std::string> include;  // file-name globs (fnmatch)
  bool by_folder = false;
};

// Every file found, sorted by path, each path once; a folder inside a PATH
// that cannot be listed is found as its path with a '/' at the end,
// UNREADABLE, one not entered as OUTSIDE_TREE, LINKED_TWICE or FOUND_TWICE. A PATH that does not exist or cannot be
// listed is an error: one line naming it. With --by-folder, `folders` (when given) receives every submission folder
// entered, sorted, whether or not a file was found in it.
[[nodiscard]] std::expected<std::vector<FoundFile>, std::string> find_source_files(
    const WalkRequest& request, std::vector<std::string>* folders = nullptr);

}  // namespace tessil::cli
