#include "cli/compare/source_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <expected>
#include <filesystem>
#include <map>
#include <utility>

#include "app/commands/text_escapes.h"
#include "cli/compare/archive_sources.h"
#include "cli/intake/archive_reader.h"
#include "engine/file_descriptor.h"

namespace tessil::cli {
namespace {

namespace fs = std::filesystem;

struct Walk {
  const WalkRequest& request;
  struct Entry {
    FoundFile file;
    std::string canonical;  // the resolved path of a file that may be used
    bool link = false;
  };
  std::vector<Entry> found;
  std::map<FileIdentity, std::string> entered;  // folder -> the path it was entered by
  std::vector<std::string> folders;             // --by-folder: every submission folder entered
};

bool inside(const fs::path& root, const fs::path& target) {
  const auto [root_end, target_it] = std::mismatch(root.begin(), root.end(), target.begin(), target.end());
  return root_end == root.end();
}

std::string joined(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

std::string system_text(int error_number) { return std::strerror(error_number); }

// Where an open descriptor's file lies now, as the kernel resolved it: no
// later change of a link on the way can make it another place.
std::string resolved_path(int fd, const std::string& shown) {
  std::error_code ec;
  fs::path path = fs::read_symlink("/proc/self/fd/" + std::to_string(fd), ec);
  if (ec) path = fs::weakly_canonical(shown, ec);  // no /proc: the path as it resolves
  return path.string();
}

// What a path that is a symbolic link leads to, looked at once: its status
// and resolved path come from one descriptor (O_PATH opens nothing for
// reading and never blocks).
struct LinkTarget {
  struct stat status {};
  std::string resolved;
};

std::expected<LinkTarget, int> follow_link(int folder_fd, const std::string& name, const std::string& shown) {
  const FileDescriptor fd(::openat(folder_fd, name.c_str(), O_PATH | O_CLOEXEC));
  if (fd.get() < 0) return std::unexpected(errno);
  LinkTarget target;
  if (::fstat(fd.get(), &target.status) != 0) return std::unexpected(errno);
  target.resolved = resolved_path(fd.get(), shown);
  return target;
}

// One entry of a listed folder, looked at through the folder's descriptor.
struct FolderEntry {
  std::string name;
  struct stat status {};  // of the entry itself, links not followed
  int error = 0;          // errno when it could not be looked at
  bool link = false;
  std::expected<LinkTarget, int> target = std::unexpected(0);  // links only
};

// A folder still to be listed, the file it must be and the submission its
// files belong to.
struct PendingFolder {
  std::string shown;
  std::string canonical;
  std::string submission;
  FoundIdentity identity;
  bool submissions_here = false;
};

// The entries of `folder` in name order, links after the rest (so that a
// folder is entered by its own path before any link to it), or why it
// cannot be listed.
std::expected<std::vector<FolderEntry>, std::string> list_folder(const PendingFolder& folder) {
  const int no_follow = folder.identity.through_link ? 0 : O_NOFOLLOW;
  const int fd = ::open(folder.shown.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK | no_follow);
  if (fd < 0) {
    if (errno == ELOOP || errno == ENOTDIR) return std::unexpected(std::string("replaced while it was walked"));
    return std::unexpected(system_text(errno));
  }
  struct stat status {};
  if (::fstat(fd, &status) != 0 || identity_of(status) != folder.identity.identity) {
    ::close(fd);
    return std::unexpected(std::string("replaced while it was walked"));
  }
  DIR* const dir = ::fdopendir(fd);
  if (dir == nullptr) {
    const int error = errno;
    ::close(fd);
    return std::unexpected(system_text(error));
  }
  std::vector<FolderEntry> entries;
  int error = 0;
  for (;;) {
    errno = 0;
    const dirent* const item = ::readdir(dir);
    if (item == nullptr) {
      error = errno;
      break;
    }
    const std::string name = item->d_name;
    if (name == "." || name == "..") continue;
    FolderEntry entry{.name = name};
    if (::fstatat(fd, name.c_str(), &entry.status, AT_SYMLINK_NOFOLLOW) != 0) {
      entry.error = errno;
    } else if (S_ISLNK(entry.status.st_mode)) {
      entry.link = true;
      entry.target = follow_link(fd, name, joined(folder.shown, name));
    }
    entries.push_back(std::move(entry));
  }
  ::closedir(dir);
  if (error != 0) return std::unexpected(system_text(error));
  std::sort(entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) {
    return std::pair(a.link, a.name) < std::pair(b.link, b.name);
  });
  return entries;
}

void add_skipped(Walk& walk, std::string path, const std::string& submission, SkipCode code, std::string message) {
  walk.found.push_back({.file = {.path = std::move(path),
                                 .submission = submission,
                                 .skip = Skip{code, std::move(message)},
                                 .identity = {}},
                        .canonical = {},
                        .link = false});
}

// Takes the entry of `folder`: a file is found, a folder is put on
// `pending` to be listed, a folder that is not entered is found skipped.
void take_entry(Walk& walk, const fs::path& root, const PendingFolder& folder, const FolderEntry& entry,
                std::vector<PendingFolder>& pending) {
  const std::string path = joined(folder.shown, entry.name);
  const std::string submission = folder.submission.empty() ? path : folder.submission;
  if (entry.error != 0) {
    // Gone meanwhile is no loss; anything else leaves what is there out, so
    // it is listed.
    if (entry.error != ENOENT) {
      add_skipped(walk, path, submission, SkipCode::Unreadable, "cannot be reached: " + system_text(entry.error));
    }
    return;
  }
  const bool resolves = !entry.link || entry.target.has_value();
  const struct stat& status = entry.link && resolves ? entry.target->status : entry.status;
  const std::string canonical = entry.link && resolves ? entry.target->resolved : joined(folder.canonical, entry.name);
  const FoundIdentity identity{.identity = identity_of(status), .through_link = entry.link};

  if (resolves && S_ISDIR(status.st_mode)) {
    if (entry.name.front() == '.' || entry.name == "__pycache__") return;
    const std::string shown_folder = path + "/";
    const std::string folder_submission = folder.submissions_here ? path : submission;
    if (entry.link && !inside(root, canonical)) {
      add_skipped(walk, shown_folder, folder_submission, SkipCode::OutsideTree,
                  "a symbolic link to a folder out of the tree");
      return;
    }
    const auto [first, added] = walk.entered.emplace(identity.identity, path);
    if (!added) {
      if (entry.link) {
        add_skipped(walk, shown_folder, folder_submission, SkipCode::LinkedTwice,
                    "a symbolic link to '" + app::shown_name(first->second) + "'");
      } else {
        add_skipped(walk, shown_folder, folder_submission, SkipCode::FoundTwice,
                    "the same folder as '" + app::shown_name(first->second) + "'");
      }
      return;
    }
    if (folder.submissions_here) walk.folders.push_back(path);
    pending.push_back({.shown = path,
                       .canonical = canonical,
                       .submission = folder_submission,
                       .identity = identity,
                       .submissions_here = false});
    return;
  }
  // An archive is taken whatever its name, as a folder is entered.
  if (!name_included(walk.request.include, entry.name) && !is_archive_name(entry.name)) return;
  Walk::Entry found{.file = {.path = path, .submission = submission, .skip = std::nullopt, .identity = identity},
                    .canonical = canonical,
                    .link = entry.link};
  if (!resolves) {
    found.file.skip = entry.target.error() == ENOENT
                          ? Skip{SkipCode::Unreadable, "a symbolic link to nothing"}
                          : Skip{SkipCode::Unreadable, "cannot be reached: " + system_text(entry.target.error())};
  } else if (entry.link && !inside(root, canonical)) {
    found.file.skip = Skip{SkipCode::OutsideTree, "a symbolic link that leads out of the folder"};
  }
  walk.found.push_back(std::move(found));
}

// Walks the folder `top` and every folder under it, depth first in name
// order, with a list of its own rather than the call stack, which a deep
// tree would exhaust. An error when `top` itself cannot be listed.
std::optional<std::string> walk_folder(Walk& walk, const fs::path& root, const PendingFolder& top) {
  auto top_entries = list_folder(top);
  if (!top_entries) return top_entries.error();
  // Each folder with its entries not yet taken, last first.
  struct Open {
    PendingFolder folder;
    std::vector<FolderEntry> entries;
  };
  std::vector<Open> open;
  std::reverse(top_entries->begin(), top_entries->end());
  open.push_back({.folder = top, .entries = *std::move(top_entries)});
  std::vector<PendingFolder> pending;
  while (!open.empty()) {
    if (open.back().entries.empty()) {
      open.pop_back();
      continue;
    }
    const FolderEntry entry = std::move(open.back().entries.back());
    open.back().entries.pop_back();
    const PendingFolder folder = open.back().folder;
    take_entry(walk, root, folder, entry, pending);
    if (pending.empty()) continue;
    PendingFolder entered = std::move(pending.back());
    pending.clear();
    auto entries = list_folder(entered);
    if (!entries) {
      // Whatever it holds is missing from the comparison: it is listed.
      add_skipped(walk, entered.shown + "/", entered.submission.empty() ? entered.shown : entered.submission,
                  SkipCode::Unreadable, "a folder that cannot be listed: " + entries.error());
      continue;
    }
    std::reverse(entries->begin(), entries->end());
    open.push_back({.folder = std::move(entered), .entries = *std::move(entries)});
  }
  return std::nullopt;
}

// A PATH as named: followed if it is a link, looked at once through one
// descriptor.
std::expected<LinkTarget, std::string> look_at_operand(const std::string& operand) {
  const FileDescriptor fd(::open(operand.c_str(), O_PATH | O_CLOEXEC));
  if (fd.get() < 0) return std::unexpected("cannot use '" + operand + "': " + system_text(errno));
  LinkTarget target;
  if (::fstat(fd.get(), &target.status) != 0) {
    return std::unexpected("cannot use '" + operand + "': " + system_text(errno));
  }
  target.resolved = resolved_path(fd.get(), operand);
  return target;
}

}  // namespace

std::string_view skip_code_name(SkipCode code) noexcept {
  switch (code) {
    case SkipCode::Unreadable: return "UNREADABLE";
    case SkipCode::TooLarge: return "TOO_LARGE";
    case SkipCode::NotUtf8: return "NOT_UTF8";
    case SkipCode::Blank: return "BLANK";
    case SkipCode::OutsideTree: return "OUTSIDE_TREE";
    case SkipCode::LinkedTwice: return "LINKED_TWICE";
    case SkipCode::FoundTwice: return "FOUND_TWICE";
    case SkipCode::ArchiveUnreadable: return "UNREADABLE_ARCHIVE";
    case SkipCode::ArchiveRefused: return "ARCHIVE_REFUSED";
    case SkipCode::UnsafeName: return "UNSAFE_NAME";
    case SkipCode::LinkMember: return "LINK_MEMBER";
    case SkipCode::SpecialMember: return "SPECIAL_MEMBER";
    case SkipCode::NestedTooDeep: return "NESTED_TOO_DEEP";
    case SkipCode::BadNotebook: return "BAD_NOTEBOOK";
    case SkipCode::NotPython: return "NOT_PYTHON";
    case SkipCode::Undecodable: return "UNDECODABLE";
  }
  return "UNREADABLE";
}

std::expected<std::vector<FoundFile>, std::string> find_source_files(const WalkRequest& request,
                                                                     std::vector<std::string>* folders) {
  Walk walk{.request = request, .found = {}, .entered = {}, .folders = {}};
  for (const std::string& operand : request.paths) {
    auto target = look_at_operand(operand);
    if (!target) return std::unexpected(target.error());
    const FoundIdentity identity{.identity = identity_of(target->status), .through_link = true};
    if (!S_ISDIR(target->status.st_mode)) {
      // A file named on the command line is taken whatever its name.
      walk.found.push_back(
          {.file = {.path = operand, .submission = operand, .skip = std::nullopt, .identity = identity},
           .canonical = target->resolved.empty() ? operand : target->resolved,
           .link = false});
      continue;
    }
    walk.entered.emplace(identity.identity, operand);
    const PendingFolder top{.shown = operand,
                            .canonical = target->resolved,
                            .submission = "",
                            .identity = identity,
                            .submissions_here = request.by_folder};
    if (const auto unlisted = walk_folder(walk, fs::path(target->resolved), top)) {
      return std::unexpected("cannot list '" + operand + "': " + *unlisted);
    }
  }
  std::sort(walk.found.begin(), walk.found.end(),
            [](const Walk::Entry& a, const Walk::Entry& b) { return a.file.path < b.file.path; });
  walk.found.erase(std::unique(walk.found.begin(), walk.found.end(),
                               [](const Walk::Entry& a, const Walk::Entry& b) { return a.file.path == b.file.path; }),
                   walk.found.end());
  // One file reached by two routes would be compared with itself: it is
  // compared under its first path (a real one before any link to it), and
  // every other route is listed with the path it repeats.
  std::map<std::string, std::string> compared;  // resolved path -> shown path
  for (const bool links : {false, true}) {
    for (Walk::Entry& entry : walk.found) {
      if (entry.link != links || entry.file.skip) continue;
      const auto [first, added] = compared.emplace(entry.canonical, entry.file.path);
      if (added) continue;
      const std::string shown = app::shown_name(first->second);
      entry.file.skip = links ? Skip{SkipCode::LinkedTwice, "a symbolic link to '" + shown + "'"}
                              : Skip{SkipCode::FoundTwice, "the same file as '" + shown + "'"};
    }
  }
  if (folders != nullptr) {
    std::sort(walk.folders.begin(), walk.folders.end());
    *folders = std::move(walk.folders);
  }
  std::vector<FoundFile> files;
  files.reserve(walk.found.size());
  for (Walk::Entry& entry : walk.found) files.push_back(std::move(entry.file));
  return files;
}

}  // namespace tessil::cli
