#include "engine/regular_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "engine/testing/scratch_directory.h"

namespace tessil {
namespace {

namespace fs = std::filesystem;
using Reason = OpenRegularError::Reason;

FoundIdentity found_as(const fs::path& path, bool through_link) {
  struct stat status {};
  EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
  return {.identity = identity_of(status), .through_link = through_link};
}

Reason refusal(const fs::path& path, const FoundIdentity& found) {
  const auto file = open_found_file(path, found);
  EXPECT_FALSE(file.has_value()) << path;
  return file ? Reason::Metadata : file.error().reason;
}

// What a walk found is what is opened: a link or another file swapped in
// under its path is refused, however the swap was made.
TEST(OpenFoundFile, RefusesWhatWasSwappedInAfterTheWalk) {
  testing::ScratchDirectory dir;
  const fs::path outside = dir.write("outside.py", "secret = 1\n");
  fs::create_directories(dir.path() / "tree");
  fs::create_directories(dir.path() / "elsewhere");
  const fs::path file = dir.write("tree/a.py", "x = 1\n");
  const FoundIdentity found = found_as(file, false);
  ASSERT_TRUE(open_found_file(file, found).has_value());

  // A link to the outside, where the walk saw a regular file.
  fs::rename(file, dir.path() / "kept.py");
  fs::create_symlink(outside, file);
  EXPECT_EQ(refusal(file, found), Reason::Replaced);

  // Another regular file under the same name (the first one kept, so its
  // inode is not free to be reused).
  fs::remove(file);
  fs::copy_file(outside, file);
  EXPECT_EQ(refusal(file, found), Reason::Replaced);

  // The folder on the way swapped for a link to one holding the same name.
  fs::remove(file);
  fs::rename(dir.path() / "kept.py", file);
  ASSERT_TRUE(open_found_file(file, found).has_value());
  dir.write("elsewhere/a.py", "secret = 2\n");
  fs::rename(dir.path() / "tree", dir.path() / "tree.old");
  fs::create_directory_symlink(dir.path() / "elsewhere", dir.path() / "tree");
  EXPECT_EQ(refusal(file, found), Reason::Replaced);
}

TEST(OpenFoundFile, FollowsALinkTheWalkFollowedOnlyToTheFileItLedTo) {
  testing::ScratchDirectory dir;
  const fs::path target = dir.write("target.py", "x = 1\n");
  const fs::path other = dir.write("other.py", "y = 2\n");
  const fs::path link = dir.path() / "link.py";
  fs::create_symlink(target, link);
  const FoundIdentity found = found_as(link, true);
  const auto file = open_found_file(link, found);
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(file->size, 6u);

  fs::remove(link);
  fs::create_symlink(other, link);
  EXPECT_EQ(refusal(link, found), Reason::Replaced);
  EXPECT_EQ(refusal(dir.path() / "absent.py", found), Reason::Metadata);
}

// A regular file that produces its bytes on demand would make a blocking
// read wait; the descriptor is left non-blocking for the reader.
TEST(OpenRegularFile, LeavesTheDescriptorNonBlocking) {
  testing::ScratchDirectory dir;
  const fs::path path = dir.write("a.py", "x = 1\n");
  for (const auto& file : {open_regular_file(path), open_found_file(path, found_as(path, false))}) {
    ASSERT_TRUE(file.has_value());
    const int flags = ::fcntl(file->fd.get(), F_GETFL);
    ASSERT_GE(flags, 0);
    EXPECT_NE(flags & O_NONBLOCK, 0);
  }
}

}  // namespace
}  // namespace tessil
