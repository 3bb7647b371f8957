#include "cli/compare/source_walk.h"

#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <expected>
#include <filesystem>
#include <map>
#include <set>
#include <utility>

namespace tessil::cli {
namespace {

namespace fs = std::filesystem;

using FileIdentity = std::pair<dev_t, ino_t>;

struct Walk {
  const WalkRequest& request;
  struct Entry {
    FoundFile file;
    std::string canonical;  // the resolved path of a file that may be used
    bool link = false;
  };
  std::vector<Entry> found;
  std::set<FileIdentity> entered;
  std::vector<std::string> folders;  // --by-folder: every submission folder entered
};

bool name_included(const WalkRequest& request, const std::string& name) {
  return std::any_of(request.include.begin(), request.include.end(),
                     [&](const std::string& glob) { return ::fnmatch(glob.c_str(), name.c_str(), 0) == 0; });
}

bool inside(const fs::path& root, const fs::path& target) {
  const auto [root_end, target_it] = std::mismatch(root.begin(), root.end(), target.begin(), target.end());
  return root_end == root.end();
}

std::string joined(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

// A folder still to be listed, and the submission its files belong to.
struct PendingFolder {
  std::string shown;
  std::string submission;
  bool submissions_here = false;
};

// The entries of `shown` in name order, or why it cannot be listed.
std::expected<std::vector<std::string>, std::string> folder_names(const std::string& shown) {
  std::error_code ec;
  std::vector<std::string> names;
  for (fs::directory_iterator it(shown, ec), end; !ec && it != end; it.increment(ec)) {
    names.push_back(it->path().filename().string());
  }
  if (ec) return std::unexpected(ec.message());
  std::sort(names.begin(), names.end());
  return names;
}

// Takes the entry `name` of `folder`: a file is found, a folder is put on
// `pending` to be listed.
void take_entry(Walk& walk, const fs::path& root, const PendingFolder& folder, const std::string& name,
                std::vector<PendingFolder>& pending) {
  const std::string path = joined(folder.shown, name);
  const std::string submission = folder.submission.empty() ? path : folder.submission;
  struct stat link_stat {};
  if (::lstat(path.c_str(), &link_stat) != 0) {
    // Gone meanwhile is no loss; anything else (a path longer than the
    // system takes) leaves what is there out, so it is listed.
    if (errno != ENOENT) {
      walk.found.push_back(
          {.file = {.path = path,
                    .submission = submission,
                    .skip = Skip{SkipCode::Unreadable, std::string("cannot be reached: ") + std::strerror(errno)}},
           .canonical = {},
           .link = false});
    }
    return;
  }
  std::error_code ec;
  const bool is_link = S_ISLNK(link_stat.st_mode);
  struct stat target {};
  const bool resolves = ::stat(path.c_str(), &target) == 0;
  const bool is_folder = resolves && S_ISDIR(target.st_mode);

  if (is_folder) {
    if (name.front() == '.' || name == "__pycache__") return;
    if (is_link && !inside(root, fs::weakly_canonical(path, ec))) return;  // no file to account for
    if (!walk.entered.insert({target.st_dev, target.st_ino}).second) return;
    if (folder.submissions_here) walk.folders.push_back(path);
    pending.push_back(
        {.shown = path, .submission = folder.submissions_here ? path : folder.submission, .submissions_here = false});
    return;
  }
  if (!name_included(walk.request, name)) return;
  Walk::Entry entry{.file = {.path = path, .submission = submission, .skip = std::nullopt},
                    .canonical = fs::weakly_canonical(path, ec).string(),
                    .link = is_link};
  if (entry.canonical.empty()) entry.canonical = path;
  if (is_link && !resolves) {
    entry.file.skip = Skip{SkipCode::Unreadable, "a symbolic link to nothing"};
  } else if (is_link && (ec || !inside(root, entry.canonical))) {
    entry.file.skip = Skip{SkipCode::OutsideTree, "a symbolic link that leads out of the folder"};
  }
  walk.found.push_back(std::move(entry));
}

// Walks the folder `shown` and every folder under it, depth first in name
// order, with a list of its own rather than the call stack, which a deep
// tree would exhaust. An error when `shown` itself cannot be listed.
std::optional<std::string> walk_folder(Walk& walk, const fs::path& root, const std::string& shown,
                                       bool submissions_here) {
  auto top = folder_names(shown);
  if (!top) return top.error();
  // Each folder with the names of its entries not yet taken, last first.
  struct Open {
    PendingFolder folder;
    std::vector<std::string> names;
  };
  std::vector<Open> open;
  std::reverse(top->begin(), top->end());
  open.push_back(
      {.folder = {.shown = shown, .submission = "", .submissions_here = submissions_here}, .names = *std::move(top)});
  std::vector<PendingFolder> pending;
  while (!open.empty()) {
    if (open.back().names.empty()) {
      open.pop_back();
      continue;
    }
    const std::string name = std::move(open.back().names.back());
    open.back().names.pop_back();
    const PendingFolder folder = open.back().folder;
    take_entry(walk, root, folder, name, pending);
    if (pending.empty()) continue;
    PendingFolder entered = std::move(pending.back());
    pending.clear();
    auto names = folder_names(entered.shown);
    if (!names) {
      // Whatever it holds is missing from the comparison: it is listed.
      walk.found.push_back(
          {.file = {.path = entered.shown + "/",
                    .submission = entered.submission.empty() ? entered.shown : entered.submission,
                    .skip = Skip{SkipCode::Unreadable, "a folder that cannot be listed: " + names.error()}},
           .canonical = {},
           .link = false});
      continue;
    }
    std::reverse(names->begin(), names->end());
    open.push_back({.folder = std::move(entered), .names = *std::move(names)});
  }
  return std::nullopt;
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
  }
  return "UNREADABLE";
}

std::expected<std::vector<FoundFile>, std::string> find_source_files(const WalkRequest& request,
                                                                     std::vector<std::string>* folders) {
  Walk walk{.request = request, .found = {}, .entered = {}, .folders = {}};
  for (const std::string& operand : request.paths) {
    struct stat status {};
    if (::stat(operand.c_str(), &status) != 0) {
      return std::unexpected("cannot use '" + operand + "': " + std::strerror(errno));
    }
    std::error_code ec;
    if (!S_ISDIR(status.st_mode)) {
      // A file named on the command line is taken whatever its name.
      std::string canonical = fs::weakly_canonical(operand, ec).string();
      walk.found.push_back({.file = {.path = operand, .submission = operand, .skip = std::nullopt},
                            .canonical = canonical.empty() ? operand : std::move(canonical),
                            .link = false});
      continue;
    }
    const fs::path root = fs::canonical(operand, ec);
    if (ec) return std::unexpected("cannot use '" + operand + "': " + ec.message());
    if (!fs::is_directory(operand, ec) || ec) return std::unexpected("cannot list '" + operand + "'");
    walk.entered.insert({status.st_dev, status.st_ino});
    if (const auto unlisted = walk_folder(walk, root, operand, request.by_folder)) {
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
      entry.file.skip = links ? Skip{SkipCode::LinkedTwice, "a symbolic link to '" + first->second + "'"}
                              : Skip{SkipCode::FoundTwice, "the same file as '" + first->second + "'"};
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
