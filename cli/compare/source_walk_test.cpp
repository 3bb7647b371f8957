#include "cli/compare/source_walk.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "cli/testing/compare_fixtures.h"

namespace tessil::cli {
namespace {

using testing::write_file;

std::vector<std::string> paths_of(const std::vector<FoundFile>& files) {
  std::vector<std::string> paths;
  for (const FoundFile& file : files) paths.push_back(file.path + (file.skip ? " !" : ""));
  return paths;
}

TEST(SourceWalk, TakesPythonFilesInPathOrderAndLeavesHiddenFoldersAndCachesOut) {
  tessil::testing::ScratchDirectory dir;
  for (const char* name : {"t/b.py", "t/a.pyw", "t/sub/c.py", "t/notes.txt", "t/.git/d.py", "t/__pycache__/e.py",
                           "t/.hidden.py", "t/sub/deeper/f.py"}) {
    write_file(dir, name, "x = 1\n");
  }
  const std::string root = (dir.path() / "t").string();
  const auto found = find_source_files({.paths = {root}, .include = {"*.py", "*.pyw"}, .by_folder = false});
  ASSERT_TRUE(found.has_value()) << found.error();
  EXPECT_EQ(paths_of(*found), (std::vector<std::string>{root + "/.hidden.py", root + "/a.pyw", root + "/b.py",
                                                        root + "/sub/c.py", root + "/sub/deeper/f.py"}));

  const auto text = find_source_files({.paths = {root}, .include = {"*.txt"}, .by_folder = false});
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(paths_of(*text), std::vector<std::string>{root + "/notes.txt"});
}

TEST(SourceWalk, FollowsLinksOnlyInsideTheTreeAndNeverRoundALoop) {
  tessil::testing::ScratchDirectory dir;
  write_file(dir, "t/real/a.py", "x = 1\n");
  write_file(dir, "outside/o.py", "y = 2\n");
  namespace fs = std::filesystem;
  fs::create_directory_symlink(dir.path() / "t", dir.path() / "t/real/loop");   // round a loop
  fs::create_directory_symlink(dir.path() / "outside", dir.path() / "t/away");  // out of the tree
  fs::create_directory_symlink(dir.path() / "t/real", dir.path() / "t/alias");  // a second way in
  fs::create_symlink(dir.path() / "outside/o.py", dir.path() / "t/o.py");       // a file outside
  const std::string root = (dir.path() / "t").string();
  const auto found = find_source_files({.paths = {root}, .include = {"*.py"}, .by_folder = false});
  ASSERT_TRUE(found.has_value());
  // t/alias is entered first (sorted by name) and t/real is then the same
  // folder again: each file is found once.
  EXPECT_EQ(paths_of(*found), (std::vector<std::string>{root + "/alias/a.py", root + "/o.py !"}));
  EXPECT_EQ((*found)[1].skip->code, SkipCode::OutsideTree);
}

TEST(SourceWalk, AFileReachedTwiceIsComparedOnceAndTheOtherRouteListed) {
  tessil::testing::ScratchDirectory dir;
  write_file(dir, "t/a.py", "x = 1\n");
  write_file(dir, "t/.hidden/h.py", "y = 2\n");
  namespace fs = std::filesystem;
  fs::create_symlink(dir.path() / "t/.hidden/h.py", dir.path() / "t/link1.py");  // two links to one file
  fs::create_symlink(dir.path() / "t/.hidden/h.py", dir.path() / "t/link2.py");
  const std::string root = (dir.path() / "t").string();
  // The same folder and file under other spellings, and one named twice.
  const auto found = find_source_files(
      {.paths = {root, root + "/.", root + "/a.py", root + "/a.py"}, .include = {"*.py"}, .by_folder = false});
  ASSERT_TRUE(found.has_value());
  std::vector<std::string> described;
  for (const FoundFile& file : *found) {
    described.push_back(
        file.path.substr(root.size()) +
        (file.skip ? " " + std::string(skip_code_name(file.skip->code)) + " " + file.skip->message : ""));
  }
  // The first path in byte order is the one compared.
  EXPECT_EQ(described, (std::vector<std::string>{
                           "/./a.py",
                           "/./link1.py",
                           "/./link2.py LINKED_TWICE a symbolic link to '" + root + "/./link1.py'",
                           "/a.py FOUND_TWICE the same file as '" + root + "/./a.py'",
                           "/link1.py LINKED_TWICE a symbolic link to '" + root + "/./link1.py'",
                           "/link2.py LINKED_TWICE a symbolic link to '" + root + "/./link1.py'",
                       }));
}

TEST(SourceWalk, ByFolderMakesEachSubfolderOneSubmission) {
  tessil::testing::ScratchDirectory dir;
  for (const char* name : {"s/ann/main.py", "s/ann/lib/util.py", "s/ben/x.py", "s/loose.py"}) {
    write_file(dir, name, "x = 1\n");
  }
  const std::string root = (dir.path() / "s").string();
  const auto found = find_source_files({.paths = {root}, .include = {"*.py"}, .by_folder = true});
  ASSERT_TRUE(found.has_value());
  std::vector<std::string> submissions;
  for (const FoundFile& file : *found) submissions.push_back(file.submission);
  EXPECT_EQ(submissions, (std::vector<std::string>{root + "/ann", root + "/ann", root + "/ben", root + "/loose.py"}));
}

TEST(SourceWalk, AFolderThatCannotBeListedIsFoundUnreadable) {
  if (::geteuid() == 0) GTEST_SKIP() << "every folder can be listed by root";
  tessil::testing::ScratchDirectory dir;
  write_file(dir, "t/a.py", "x = 1\n");
  write_file(dir, "t/locked/b.py", "y = 2\n");
  namespace fs = std::filesystem;
  fs::permissions(dir.path() / "t/locked", fs::perms::none);
  const std::string root = (dir.path() / "t").string();
  const auto found = find_source_files({.paths = {root}, .include = {"*.py"}, .by_folder = false});
  const auto listed = find_source_files({.paths = {root + "/locked"}, .include = {"*.py"}, .by_folder = false});
  fs::permissions(dir.path() / "t/locked", fs::perms::owner_all);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(paths_of(*found), (std::vector<std::string>{root + "/a.py", root + "/locked/ !"}));
  EXPECT_EQ((*found)[1].skip->message, "a folder that cannot be listed: Permission denied");
  ASSERT_FALSE(listed.has_value());
  EXPECT_EQ(listed.error(), "cannot list '" + root + "/locked': Permission denied");
}

TEST(SourceWalk, AMissingPathIsAnError) {
  const auto found = find_source_files({.paths = {"/nonexistent/folder"}, .include = {"*.py"}, .by_folder = false});
  ASSERT_FALSE(found.has_value());
  EXPECT_EQ(found.error(), "cannot use '/nonexistent/folder': No such file or directory");
}

}  // namespace
}  // namespace tessil::cli
