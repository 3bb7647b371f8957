/*
 * Turns the paths of a walk request into one sorted list of found files in which readable archives
 * are replaced by their members. find_sources first sets aside the paths that point inside an
 * archive, lets find_source_files walk the rest, then sends each archive through list_archive,
 * which reads it, and add_members, which turns the listing into FoundFile entries. An ArchivePlace
 * carries the choices between those two steps: which folder counts and how a member gets its
 * submission. The identity taken when the archive was read goes with each member.
 */
#include "cli/compare/archive_sources.h"

#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <set>

#include "cli/compare/source_preparation.h"
#include "cli/intake/archive_reader.h"
#include "cli/intake/member_name.h"
#include "engine/regular_file.h"

namespace tessil::cli {
namespace {

Skip member_skip(const MemberSkip& skip) {
  switch (skip.kind) {
    case MemberSkipKind::UnsafeName: return {SkipCode::UnsafeName, skip.message};
    case MemberSkipKind::Link: return {SkipCode::LinkMember, skip.message};
    case MemberSkipKind::Special: return {SkipCode::SpecialMember, skip.message};
    case MemberSkipKind::TooLarge: return {SkipCode::TooLarge, skip.message};
    case MemberSkipKind::Unreadable: return {SkipCode::Unreadable, skip.message};
    case MemberSkipKind::Duplicate: return {SkipCode::FoundTwice, skip.message};
    // Both nesting failures share one code; only the message still tells them apart.
    case MemberSkipKind::NestedTooDeep:
    case MemberSkipKind::NestedLoop: return {SkipCode::NestedTooDeep, skip.message};
    case MemberSkipKind::NestedUnreadable: return {SkipCode::ArchiveUnreadable, skip.message};
  }
  // Reached only by a value outside the enumerators. The switch has no default, so compilers can
  // warn when a new kind is left unhandled.
  return {SkipCode::Unreadable, skip.message};
}

Skip archive_skip(const ArchiveFailure& failure) {
  switch (failure.kind) {
    case ArchiveFailure::Kind::Unreadable:
      return {SkipCode::ArchiveUnreadable, "cannot be read as an archive: " + failure.message};
    case ArchiveFailure::Kind::Bound: return {SkipCode::ArchiveRefused, "refused: the archive " + failure.message};
  }
  return {SkipCode::ArchiveUnreadable, failure.message};
}

// An archive's listing and the file it was read from.
struct ReadArchive {
  ArchiveListing listing;
  FoundIdentity identity;
};

// A walked archive is opened as the file the walk found; an ARCHIVE!/FOLDER
// PATH as the user names it.
std::expected<ReadArchive, Skip> list_archive(const std::string& path, const std::optional<FoundIdentity>& found,
                                              const std::vector<std::string>& include) {
  auto file = found ? open_found_file(path, *found) : open_regular_file(path);
  if (!file) return std::unexpected(Skip{SkipCode::Unreadable, "cannot be read"});
  // fstat asks the open descriptor, not the path, so the identity describes the file whose bytes
  // are read even if the path is replaced meanwhile.
  struct stat opened {};
  struct stat named {};
  if (::fstat(file->fd.get(), &opened) != 0) return std::unexpected(Skip{SkipCode::Unreadable, "cannot be read"});
  // A failing lstat counts as no link. The result matters only when `found` is empty; otherwise
  // the walk's own answer is kept.
  const bool through_link = ::lstat(path.c_str(), &named) == 0 && S_ISLNK(named.st_mode);
  // The globs are matched against the member's file name without its folders. A name that none of
  // them takes gets nullopt, any other the byte limit for that member.
  const MemberLimit limit = [&](std::string_view member) -> std::optional<std::uint64_t> {
    if (!name_included(include, member_file_name(member))) return std::nullopt;
    return byte_limit_for(member);
  };
  auto listing = read_archive_file(file->fd.get(), file->size, limit);
  if (!listing) return std::unexpected(archive_skip(listing.error()));
  return ReadArchive{
      .listing = *std::move(listing),
      .identity = {.identity = identity_of(opened), .through_link = found ? found->through_link : through_link}};
}

// Where a member's submission starts: its first component below `folder`,
// a nested archive's name without the "!" that follows it.
std::string first_component(std::string_view inner) {
  // Without a slash find gives npos, and min turns that into the whole length. So "alice/a.py"
  // gives "alice", "bob.zip!/a.py" gives "bob.zip" and a top-level "solo.py" gives itself.
  const std::size_t end = std::min(inner.find('/'), inner.size());
  std::string_view part = inner.substr(0, end);
  if (part.ends_with('!')) part.remove_suffix(1);
  return std::string(part);
}

// How the members of one archive belong to submissions.
struct ArchivePlace {
  std::string disk_path;          // the archive file
  FoundIdentity identity;         // the file read, which every later reading checks
  std::string shown;              // its path as shown
  std::string folder;             // only members below this folder ("" for all)
  std::string submission;         // every member's, unless one of the two below
  bool submissions_here = false;  // --by-folder on this archive as a PATH
  bool each_member = false;       // no --by-folder: every member is one
};

// The archive's members as found files, and with submissions_here the
// submissions its listing holds; false when `place.folder` is not in it.
bool add_members(const ArchivePlace& place, ArchiveListing&& listing, std::vector<FoundFile>& found,
                 std::vector<std::string>* folders) {
  // The trailing slash keeps folder "hw1" from also taking members of "hw10".
  const std::string below = place.folder.empty() ? std::string() : place.folder + "/";
  const std::string root = place.shown + "!/" + below;
  // The binary search needs listing.folders in sorted order. It lets a folder that holds no member
  // still count as present; a member below the folder proves it too.
  bool any = place.folder.empty() || std::binary_search(listing.folders.begin(), listing.folders.end(), place.folder);
  for (ArchiveMember& member : listing.members) {
    if (!member.path.starts_with(below)) continue;
    any = true;
    const std::string path = place.shown + "!/" + member.path;
    std::string submission = place.submission;
    if (place.each_member) submission = path;
    // With shown "class.zip", folder "hw1" and member "hw1/alice/a.py", `below` is "hw1/", root is
    // "class.zip!/hw1/" and the submission becomes "class.zip!/hw1/alice".
    if (place.submissions_here) submission = root + first_component(std::string_view(member.path).substr(below.size()));
    // Skipped members are added as well, with their reason, so they can be listed. The bytes are
    // moved out of the listing, which is spent afterwards.
    found.push_back({.path = path,
                     .submission = std::move(submission),
                     .skip = member.skip ? std::optional(member_skip(*member.skip)) : std::nullopt,
                     .identity = place.identity,
                     .archive = place.disk_path,
                     .member = member.path,
                     .contents = std::move(member.bytes)});
  }
  if (place.submissions_here && folders != nullptr) {
    for (const std::string& folder : listing.folders) {
      // Equal length means nothing remains after the prefix; without this test the root itself
      // would be listed as a submission.
      if (!folder.starts_with(below) || folder.size() == below.size()) continue;
      const std::string_view rest = std::string_view(folder).substr(below.size());
      // Only folders directly below count: "alice" is added, "alice/week1" is part of it and is
      // not.
      if (rest.find('/') == std::string_view::npos) folders->push_back(root + std::string(rest));
    }
  }
  return any;
}

// Compares the spelling of the path, not the file behind it, so "./a.zip" and "a.zip" are
// different here.
bool is_operand(const WalkRequest& request, const std::string& path) {
  return std::find(request.paths.begin(), request.paths.end(), path) != request.paths.end();
}

}  // namespace

std::optional<ArchiveOperand> archive_operand(const std::string& path) {
  // Tries each "!/" from the left and takes the first whose left side has an archive name and is a
  // regular file, links followed. In "old!/class.zip!/hw" the prefix "old" is passed over for
  // lacking an archive name, and "old!/class.zip" can match with folder "hw".
  for (std::size_t at = path.find("!/"); at != std::string::npos; at = path.find("!/", at + 1)) {
    const std::string archive = path.substr(0, at);
    struct stat status {};
    if (!is_archive_name(archive) || ::stat(archive.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) continue;
    // Trailing slashes go because add_members appends its own and looks the bare name up in the
    // listing. "class.zip!/" leaves an empty folder, which means the whole archive.
    std::string folder = path.substr(at + 2);
    while (folder.ends_with('/')) folder.pop_back();
    return ArchiveOperand{archive, std::move(folder)};
  }
  return std::nullopt;
}

bool name_included(const std::vector<std::string>& include, std::string_view name) {
  // fnmatch needs a terminated string, which a string_view does not promise. With no globs at all,
  // no name is included.
  const std::string terminated(name);
  return std::any_of(include.begin(), include.end(),
                     [&](const std::string& glob) { return ::fnmatch(glob.c_str(), terminated.c_str(), 0) == 0; });
}

std::expected<std::vector<FoundFile>, std::string> find_sources(const WalkRequest& request,
                                                                std::vector<std::string>* folders) {
  WalkRequest walked = request;
  std::vector<ArchiveOperand> inside;
  std::erase_if(walked.paths, [&](const std::string& path) {
    // A path that exists on disk is walked as it is, even when it contains "!/"; only a path that
    // does not is tried as a folder inside an archive.
    auto operand = ::access(path.c_str(), F_OK) == 0 ? std::nullopt : archive_operand(path);
    // Moving the value out leaves the optional engaged, so has_value below still reports true and
    // the path is erased from the walk.
    if (operand) inside.push_back(*std::move(operand));
    return operand.has_value();
  });
  std::vector<FoundFile> found;
  // When all paths point inside archives there is nothing to walk, and find_source_files is not
  // called with an empty list.
  if (!walked.paths.empty()) {
    auto files = find_source_files(walked, folders);
    if (!files) return std::unexpected(files.error());
    found = *std::move(files);
  }
  std::vector<FoundFile> files;
  files.reserve(found.size());
  for (FoundFile& file : found) {
    // A file the walk already skipped keeps that reason and is not opened, even if its name is an
    // archive's.
    if (file.skip || !is_archive_name(member_file_name(file.path))) {
      files.push_back(std::move(file));
      continue;
    }
    const bool operand = is_operand(request, file.path);
    auto read = list_archive(file.path, file.identity, request.include);
    // An unreadable archive met in the walk becomes a skipped entry and the search goes on, unlike
    // one named as ARCHIVE!/FOLDER below, which ends it with an error.
    if (!read) {
      file.skip = read.error();
      files.push_back(std::move(file));
      continue;
    }
    // For an archive met inside a folder with by_folder, both flags are false and the members
    // inherit the archive's own submission.
    const ArchivePlace place{.disk_path = file.path,
                             .identity = read->identity,
                             .shown = file.path,
                             .folder = "",
                             .submission = file.submission,
                             .submissions_here = request.by_folder && operand,
                             .each_member = !request.by_folder};
    // An archive that is itself a submission is listed when nothing in it is usable.
    if (request.by_folder && !operand && folders != nullptr && file.submission == file.path) {
      folders->push_back(file.path);
    }
    // The result can be ignored: with an empty folder add_members returns true.
    add_members(place, std::move(read->listing), files, folders);
  }
  for (const ArchiveOperand& operand : inside) {
    const std::string shown = operand.archive + "!/" + operand.folder;
    auto read = list_archive(operand.archive, std::nullopt, request.include);
    if (!read) return std::unexpected("cannot use '" + shown + "': " + read.error().message);
    // Exactly one of the two flags is set here, so add_members works out the submission for each
    // member rather than using `shown`.
    const ArchivePlace place{.disk_path = operand.archive,
                             .identity = read->identity,
                             .shown = operand.archive,
                             .folder = operand.folder,
                             .submission = shown,
                             .submissions_here = request.by_folder,
                             .each_member = !request.by_folder};
    if (!add_members(place, std::move(read->listing), files, folders)) {
      return std::unexpected("cannot use '" + shown + "': no folder '" + operand.folder + "' in the archive");
    }
  }
  // Overlapping paths can yield a member twice, as "class.zip" and "class.zip!/hw" do. unique
  // drops only neighbours, so the sort has to come first.
  std::sort(files.begin(), files.end(), [](const FoundFile& a, const FoundFile& b) { return a.path < b.path; });
  files.erase(
      std::unique(files.begin(), files.end(), [](const FoundFile& a, const FoundFile& b) { return a.path == b.path; }),
      files.end());
  if (folders != nullptr) {
    std::sort(folders->begin(), folders->end());
    folders->erase(std::unique(folders->begin(), folders->end()), folders->end());
  }
  return files;
}

}  // namespace tessil::cli
