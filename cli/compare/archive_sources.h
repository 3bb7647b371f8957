// Archives among the found files, read as folders (cli/intake/archive_reader.h):
// each archive found is replaced by its members, named
// `class.zip!/alice/solution.py`, each a found file of its own, taken or
// listed with why not. A PATH may also name a folder inside an archive,
// `class.zip!/class`, as the layout warnings suggest.
//
// Submissions: with --by-folder an archive given as a PATH holds them as a
// folder does (its top-level folders and nested archives, or a top-level
// file on its own), an archive met in a PATH's folder is the submission it
// sits in (or one of its own at the top), and without --by-folder every
// member is one.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "cli/compare/source_walk.h"

namespace tessil::cli {

// A PATH of the form ARCHIVE!/FOLDER whose ARCHIVE is a file: the two parts.
struct ArchiveOperand {
  std::string archive;
  std::string folder;
};
[[nodiscard]] std::optional<ArchiveOperand> archive_operand(const std::string& path);

// Whether `name` is taken by the globs (fnmatch on the file name).
[[nodiscard]] bool name_included(const std::vector<std::string>& include, std::string_view name);

// Every file of the walk (find_source_files) with each archive among them
// replaced by its members, and the members of each ARCHIVE!/FOLDER PATH,
// sorted by path. With --by-folder, `folders` also receives the submissions
// found inside archives, so that one with no usable file is listed. An error
// names an ARCHIVE!/FOLDER PATH whose archive cannot be read or holds no
// such folder, as for any PATH that cannot be used.
[[nodiscard]] std::expected<std::vector<FoundFile>, std::string> find_sources(
    const WalkRequest& request, std::vector<std::string>* folders = nullptr);

}  // namespace tessil::cli
