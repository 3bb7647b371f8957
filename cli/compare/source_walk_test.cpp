/*
 * Builds small trees of files, folders and symbolic links in scratch directories, walks them with
 * find_source_files and compares the result as a whole list, so a changed order, a lost entry or
 * an extra one fails the test. Two helpers flatten the found files to strings: described keeps the
 * skip code and message, paths_of just marks skipped entries. Trees too deep for a single path
 * string are made and removed step by step by NestedFolders, which changes the working directory
 * of the whole process while it does so.
 */
#include "cli/compare/source_walk.h"

#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>

#include "cli/testing/compare_fixtures.h"

namespace tessil::cli {
namespace {

using testing::write_file;

// Each file's path below `root`, with its skip code and message.
std::vector<std::string> described(const std::vector<FoundFile>& files, const std::string& root) {
  std::vector<std::string> lines;
  for (const FoundFile& file : files) {
    // Cuts the root by length alone, so each path must begin with it. A PATH spelled as root plus
    // "/." therefore shows as "/./a.py", which keeps the spelling visible in the expected lists.
    lines.push_back(file.path.substr(root.size()) +
                    (file.skip ? " " + std::string(skip_code_name(file.skip->code)) + " " + file.skip->message : ""));
  }
  return lines;
}

// Keeps the full path and adds " !" to a skipped entry, for tests where the reason does not matter
// or is checked apart.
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
  // The dot rule concerns folders: the file .hidden.py is taken, while .git and __pycache__ are
  // not entered. It comes first because '.' sorts before the letters in byte order.
  EXPECT_EQ(paths_of(*found), (std::vector<std::string>{root + "/.hidden.py", root + "/a.pyw", root + "/b.py",
                                                        root + "/sub/c.py", root + "/sub/deeper/f.py"}));

  // The same tree with another glob: the globs alone choose the files, with no built-in preference
  // for Python names.
  const auto text = find_source_files({.paths = {root}, .include = {"*.txt"}, .by_folder = false});
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(paths_of(*text), std::vector<std::string>{root + "/notes.txt"});
}

TEST(SourceWalk, FollowsLinksOnlyInsideTheTreeAndNeverRoundALoop) {
  tessil::testing::ScratchDirectory dir;
  write_file(dir, "t/real/a.py", "x = 1\n");
  write_file(dir, "outside/o.py", "y = 2\n");
  namespace fs = std::filesystem;
  // The link targets are absolute paths. This one leads from t/real back to t, so a walk that kept
  // no record of entered folders would go round through real/loop/real/loop.
  fs::create_directory_symlink(dir.path() / "t", dir.path() / "t/real/loop");   // round a loop
  fs::create_directory_symlink(dir.path() / "outside", dir.path() / "t/away");  // out of the tree
  fs::create_directory_symlink(dir.path() / "t/real", dir.path() / "t/alias");  // a second way in
  fs::create_symlink(dir.path() / "outside/o.py", dir.path() / "t/o.py");       // a file outside
  const std::string root = (dir.path() / "t").string();
  const auto found = find_source_files({.paths = {root}, .include = {"*.py"}, .by_folder = false});
  ASSERT_TRUE(found.has_value());
  // A folder is entered by its own path before any link to it; each folder
  // not entered is listed with the reason.
  EXPECT_EQ(described(*found, root), (std::vector<std::string>{
                                         "/alias/ LINKED_TWICE a symbolic link to '" + root + "/real'",
                                         "/away/ OUTSIDE_TREE a symbolic link to a folder out of the tree",
                                         "/o.py OUTSIDE_TREE a symbolic link that leads out of the folder",
                                         "/real/a.py",
                                         "/real/loop/ LINKED_TWICE a symbolic link to '" + root + "'",
                                     }));
}

// A submission folder that is a link is one submission less: it is listed
// with the reason, never dropped without a word.
TEST(SourceWalk, ByFolderListsEverySubmissionFolderNotTaken) {
  tessil::testing::ScratchDirectory dir;
  write_file(dir, "s/alice/a.py", "x = 1\n");
  write_file(dir, "s/bob/b.py", "y = 2\n");
  write_file(dir, "elsewhere/e.py", "z = 3\n");
  namespace fs = std::filesystem;
  // Alice's folder is entered by its own path, so carol is a second way to it, while dave's target
  // lies outside s. Both would have been submissions of their own had they been real folders.
  fs::create_directory_symlink(dir.path() / "s/alice", dir.path() / "s/carol");
  fs::create_directory_symlink(dir.path() / "elsewhere", dir.path() / "s/dave");
  const std::string root = (dir.path() / "s").string();
  std::vector<std::string> folders;
  const auto found = find_source_files({.paths = {root}, .include = {"*.py"}, .by_folder = true}, &folders);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(described(*found, root), (std::vector<std::string>{
                                         "/alice/a.py",
                                         "/bob/b.py",
                                         "/carol/ LINKED_TWICE a symbolic link to '" + root + "/alice'",
                                         "/dave/ OUTSIDE_TREE a symbolic link to a folder out of the tree",
                                     }));
  // In path order entries 2 and 3 are the two links. Their submission is the link's path without
  // the '/' that ends the found path, so it has the same form as the name of an entered folder.
  EXPECT_EQ((*found)[2].submission, root + "/carol");
  EXPECT_EQ((*found)[3].submission, root + "/dave");
  // The list of folders has just those entered; the two links appear among the found files
  // instead.
  EXPECT_EQ(folders, (std::vector<std::string>{root + "/alice", root + "/bob"}));
}

TEST(SourceWalk, AFileReachedTwiceIsComparedOnceAndTheOtherRouteListed) {
  tessil::testing::ScratchDirectory dir;
  write_file(dir, "t/a.py", "x = 1\n");
  write_file(dir, "t/.hidden/h.py", "y = 2\n");
  namespace fs = std::filesystem;
  // The target sits in a hidden folder, which the walk does not enter, so links are the one way to
  // reach it. The first link in byte order then stands for the file, and the second is reported
  // against it.
  fs::create_symlink(dir.path() / "t/.hidden/h.py", dir.path() / "t/link1.py");  // two links to one file
  fs::create_symlink(dir.path() / "t/.hidden/h.py", dir.path() / "t/link2.py");
  const std::string root = (dir.path() / "t").string();
  // The same folder and file under other spellings, and one named twice.
  const auto found = find_source_files(
      {.paths = {root, root + "/.", root + "/a.py", root + "/a.py"}, .include = {"*.py"}, .by_folder = false});
  // '.' sorts before 'a', so the paths under root + "/." come first and are the ones compared. The
  // plain /a.py is reached by walking root and named twice as a PATH, yet it gives a single entry.
  ASSERT_TRUE(found.has_value());
  // The first path in byte order is the one compared.
  EXPECT_EQ(described(*found, root), (std::vector<std::string>{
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
  // One submission per file, in path order: ann shows twice for her two files, lib/util.py counts
  // for ann and not for lib, and a file lying directly in the PATH is a submission by itself.
  EXPECT_EQ(submissions, (std::vector<std::string>{root + "/ann", root + "/ann", root + "/ben", root + "/loose.py"}));
}

TEST(SourceWalk, AFolderThatCannotBeListedIsFoundUnreadable) {
  // Root bypasses permission bits, so the locked folder would be listed and the expectations below
  // would not hold.
  if (::geteuid() == 0) GTEST_SKIP() << "every folder can be listed by root";
  tessil::testing::ScratchDirectory dir;
  write_file(dir, "t/a.py", "x = 1\n");
  write_file(dir, "t/locked/b.py", "y = 2\n");
  namespace fs = std::filesystem;
  fs::permissions(dir.path() / "t/locked", fs::perms::none);
  const std::string root = (dir.path() / "t").string();
  const auto found = find_source_files({.paths = {root}, .include = {"*.py"}, .by_folder = false});
  // The same folder given as the PATH itself: this is an error for the whole call, where a locked
  // folder further down is just one skipped entry.
  const auto listed = find_source_files({.paths = {root + "/locked"}, .include = {"*.py"}, .by_folder = false});
  // Permissions come back before the first assertion, because a failing ASSERT leaves the test at
  // once and a folder without permissions could not be emptied during cleanup.
  fs::permissions(dir.path() / "t/locked", fs::perms::owner_all);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(paths_of(*found), (std::vector<std::string>{root + "/a.py", root + "/locked/ !"}));
  EXPECT_EQ((*found)[1].skip->message, "a folder that cannot be listed: Permission denied");
  ASSERT_FALSE(listed.has_value());
  EXPECT_EQ(listed.error(), "cannot list '" + root + "/locked': Permission denied");
}

// `depth` folders named `name`, one in the other, under `top`, made and
// removed one level at a time: their paths outgrow what one system call
// takes, and so what the scratch directory can remove.
class NestedFolders {
 public:
  // Steps down with relative names, so each call gets one short name however long the full path
  // has grown. `top` must exist already. The earlier working directory is restored at the end,
  // since later relative paths in the process depend on it.
  NestedFolders(const std::filesystem::path& top, const std::string& name, std::size_t depth)
      : top_(top), name_(name), depth_(depth) {
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(top_);
    for (std::size_t i = 0; i < depth_; ++i) {
      EXPECT_EQ(::mkdir(name_.c_str(), 0700), 0);
      EXPECT_EQ(::chdir(name_.c_str()), 0);
    }
    std::ofstream("bottom.py") << "x = 1\n";
    std::filesystem::current_path(previous);
  }
  // Goes down the same chain, deletes the file at the bottom, then climbs, removing the folder
  // just left at each step; by then it is empty, as rmdir demands.
  ~NestedFolders() {
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(top_);
    for (std::size_t i = 0; i < depth_; ++i) EXPECT_EQ(::chdir(name_.c_str()), 0);
    ::unlink("bottom.py");
    for (std::size_t i = 0; i < depth_; ++i) {
      EXPECT_EQ(::chdir(".."), 0);
      ::rmdir(name_.c_str());
    }
    std::filesystem::current_path(previous);
  }
  // A copy would remove the same folders a second time in its destructor.
  NestedFolders(const NestedFolders&) = delete;
  NestedFolders& operator=(const NestedFolders&) = delete;

 private:
  std::filesystem::path top_;
  std::string name_;
  std::size_t depth_;
};

// A file below a path longer than the system takes is out of reach: what
// is left out is listed, never dropped without a word.
TEST(SourceWalk, WhatLiesBeyondTheLongestPathIsListedUnreadable) {
  tessil::testing::ScratchDirectory dir;
  write_file(dir, "t/a.py", "x = 1\n");
  const std::string root = (dir.path() / "t").string();
  const std::string name(200, 'd');
  // Each level adds 201 bytes, a '/' and 200 letters, and the division rounds up: with a PATH_MAX
  // of 4096 that is 4296 / 201 = 21 levels, or 4221 bytes below the root. Declared after `dir`, so
  // it is destroyed first and the scratch directory has no overlong paths left to remove.
  const NestedFolders nested(root, name, (PATH_MAX + 200) / 201);
  const auto found = find_source_files({.paths = {root}, .include = {"*.py"}, .by_folder = false});
  ASSERT_TRUE(found.has_value()) << found.error();
  ASSERT_EQ(found->size(), 2u);
  EXPECT_EQ((*found)[0].path, root + "/a.py");
  const FoundFile& unreached = (*found)[1];
  ASSERT_TRUE(unreached.skip.has_value()) << unreached.path;
  EXPECT_EQ(unreached.skip->code, SkipCode::Unreadable);
  EXPECT_EQ(unreached.skip->message, "a folder that cannot be listed: File name too long");
  // PATH_MAX counts the terminating null, so the longest path a call accepts has PATH_MAX - 1
  // bytes; the reported one must be longer than that.
  EXPECT_GT(unreached.path.size(), std::size_t{PATH_MAX - 1});
}

// As deep as paths go, on a thread with a small stack: the walk keeps its
// folders in a list of its own, not on the call stack.
TEST(SourceWalk, TheDeepestTreeIsWalkedOnASmallStack) {
  tessil::testing::ScratchDirectory dir;
  const std::string root = (dir.path() / "t").string();
  std::filesystem::create_directory(root);
  // Each level adds two bytes, "/d"; the 16 held back cover "/bottom.py" and the terminating null.
  // With a root of 30 bytes and a PATH_MAX of 4096 the depth is 4050 / 2 = 2025, and the file's
  // path has 4090 bytes, still within reach.
  const std::size_t depth = (PATH_MAX - root.size() - 16) / 2;
  const NestedFolders nested(root, "d", depth);
  struct Walked {
    std::string root;
    // Starts as an error, because a default-made std::expected would hold an empty list and pass
    // for a finished walk.
    std::expected<std::vector<FoundFile>, std::string> found = std::unexpected("not walked");
  } walked{.root = root};
  pthread_attr_t attributes;
  ASSERT_EQ(::pthread_attr_init(&attributes), 0);
  // 256 KiB over some 2000 levels leaves about 130 bytes a level, too little for a walk that
  // called itself once per folder.
  ASSERT_EQ(::pthread_attr_setstacksize(&attributes, std::size_t{256} * 1024), 0);
  pthread_t thread;
  ASSERT_EQ(::pthread_create(
                &thread, &attributes,
                [](void* argument) -> void* {
                  auto& run = *static_cast<Walked*>(argument);
                  run.found = find_source_files({.paths = {run.root}, .include = {"*.py"}, .by_folder = false});
                  return nullptr;
                },
                &walked),
            0);
  // The thread writes into `walked` on this stack, so it must have ended before the result is read
  // or the variable goes away.
  ASSERT_EQ(::pthread_join(thread, nullptr), 0);
  ::pthread_attr_destroy(&attributes);
  ASSERT_TRUE(walked.found.has_value()) << walked.found.error();
  ASSERT_EQ(walked.found->size(), 1u);
  EXPECT_FALSE(walked.found->front().skip.has_value());
  EXPECT_TRUE(walked.found->front().path.ends_with("/d/d/bottom.py"));
}

TEST(SourceWalk, AMissingPathIsAnError) {
  const auto found = find_source_files({.paths = {"/nonexistent/folder"}, .include = {"*.py"}, .by_folder = false});
  ASSERT_FALSE(found.has_value());
  // A PATH that is not there says "cannot use"; one that exists but cannot be listed says "cannot
  // list", as tested above.
  EXPECT_EQ(found.error(), "cannot use '/nonexistent/folder': No such file or directory");
}

}  // namespace
}  // namespace tessil::cli
