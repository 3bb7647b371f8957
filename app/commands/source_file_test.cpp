/*
 * The tests run read_source_file on real files, links, a FIFO and kernel-provided files, and
 * compare the outcome with the exact failure expected. The two table tests write one file per row
 * and name the row in SCOPED_TRACE, so a failing row can be identified. Some cases rely on Linux
 * paths such as /proc, and some are skipped where the environment cannot produce them.
 */
#include "app/commands/source_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "engine/testing/scratch_directory.h"

namespace tessil::app {
namespace {

using tessil::testing::ScratchDirectory;

// GoogleTest builds a new fixture object for each test, so no test shares its `dir_` object with
// another.
class SourceFileTest : public ::testing::Test {
 protected:
  ScratchDirectory dir_;
};

TEST_F(SourceFileTest, ImportsBytesUnchangedUnderTheFileName) {
  struct Row {
    const char* label;
    std::string content;
  };
  // Each row would change under some well-meant conversion, such as dropping the byte-order mark
  // or turning CRLF into LF, or sits at a limit: 0 bytes, and 65536, the largest size accepted.
  const Row kRows[] = {
      {"empty", ""},
      {"byte-order mark kept", "\xEF\xBB\xBFprint(1)\n"},
      {"CRLF kept", "a = 1\r\nb = 2\r\n"},
      {"exactly 64 KiB", std::string(65536, 'x')},
      {"non-ASCII", "s = 'caf\xC3\xA9 \xE2\x80\x8B'\n"},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.label);
    const auto path = dir_.write("a.py", row.content);
    const auto imported = read_source_file(path);
    ASSERT_TRUE(imported.has_value()) << imported.error().code();
    EXPECT_EQ(imported->name, "a.py");
    EXPECT_EQ(imported->text, row.content);
    // The same name is used for every row, so the file is removed before the next one is written.
    std::filesystem::remove(path);
  }
}

TEST_F(SourceFileTest, RefusesWithTheExactCode) {
  struct Row {
    const char* label;
    std::string content;
    StudioFailure expected;
  };
  // The first row is one byte over the limit and is refused from its reported size, before any
  // read. The others fit and are read in full, and fail only at the UTF-8 check.
  const Row kRows[] = {
      {"65537 bytes", std::string(65537, 'x'), StudioFailure::ImportTooLarge},
      {"Latin-1", "name = 'caf\xE9'\n", StudioFailure::SourceEncoding},
      {"ends inside a character", "x = '\xC3", StudioFailure::SourceEncoding},
      {"overlong NUL", "\xC0\x80", StudioFailure::SourceEncoding},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.label);
    const auto imported = read_source_file(dir_.write("b.py", row.content));
    ASSERT_FALSE(imported.has_value());
    // Equality compares the StudioFailure as well, so ImportTooLarge is told apart from the
    // analysis failures that share its code.
    EXPECT_EQ(imported.error(), StudioError::of(row.expected));
  }
}

TEST_F(SourceFileTest, RefusesWhatIsNotARegularFileWithoutOpeningIt) {
  const auto fifo = dir_.path() / "pipe.py";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opening the FIFO for reading would wait for a writer: reaching the
  // assertion at all shows it was refused from its metadata.
  EXPECT_EQ(read_source_file(fifo).error(), StudioError::of(StudioFailure::ImportType));

  // A directory and a character device are refused with the same error as the FIFO, since the rule
  // is "regular file" and not a list of bad types.
  std::filesystem::create_directory(dir_.path() / "dir.py");
  EXPECT_EQ(read_source_file(dir_.path() / "dir.py").error(), StudioError::of(StudioFailure::ImportType));
  EXPECT_EQ(read_source_file("/dev/null").error(), StudioError::of(StudioFailure::ImportType));
}

// /proc and /sys files pass as regular files of 0 or 4096 bytes whatever
// they hold; the bytes they yield give them away.
TEST_F(SourceFileTest, RefusesAFileWhoseBytesDifferFromItsSize) {
  // This file reports size 0 but yields text, so the byte count and the reported size disagree.
  EXPECT_EQ(read_source_file("/proc/self/status").error(), StudioError::of(StudioFailure::ImportType));
  // Not every kernel or container offers this file, so the case runs only where it exists.
  if (std::filesystem::exists("/sys/kernel/mm/transparent_hugepage/enabled")) {
    EXPECT_EQ(read_source_file("/sys/kernel/mm/transparent_hugepage/enabled").error(),
              StudioError::of(StudioFailure::ImportType));
  }
}

TEST_F(SourceFileTest, FollowsALinkToARegularFileAndKeepsTheLinkName) {
  const auto target = dir_.write("target.py", "x = 1\n");
  const auto link = dir_.path() / "link.pyw";
  std::filesystem::create_symlink(target, link);
  const auto imported = read_source_file(link);
  ASSERT_TRUE(imported.has_value());
  // The name comes from the path as given, not from the resolved target.
  EXPECT_EQ(imported->name, "link.pyw");
  EXPECT_EQ(imported->text, "x = 1\n");
}

TEST_F(SourceFileTest, MissingOrDanglingOrUnreadableIsAnIoError) {
  EXPECT_EQ(read_source_file(dir_.path() / "absent.py").error(), StudioError::of(StudioFailure::ImportIo));
  const auto dangling = dir_.path() / "dangling.py";
  std::filesystem::create_symlink(dir_.path() / "nowhere.py", dangling);
  // The link itself exists, but following it finds nothing; that is an I/O failure, not a wrong
  // file type.
  EXPECT_EQ(read_source_file(dangling).error(), StudioError::of(StudioFailure::ImportIo));
  // Root bypasses permission bits and could read the file, so the case would fail under that user.
  if (::geteuid() != 0) {
    const auto locked = dir_.write("locked.py", "x = 1\n");
    std::filesystem::permissions(locked, std::filesystem::perms::none);
    EXPECT_EQ(read_source_file(locked).error(), StudioError::of(StudioFailure::ImportIo));
  }
}

TEST_F(SourceFileTest, NameIsRepairedUtf8) {
  const auto imported = read_source_file(dir_.write("caf\xE9.py", "x = 1\n"));
  ASSERT_TRUE(imported.has_value());
  // The lone byte E9 becomes one U+FFFD, encoded as EF BF BD, and the extension survives.
  EXPECT_EQ(imported->name, "caf\xEF\xBF\xBD.py");
  // The root path has no final component, so the fallback name is used.
  EXPECT_EQ(source_display_name("/"), "source.py");
  // Quotes and tabs are well-formed UTF-8 and stay as they are; this function does no escaping.
  EXPECT_EQ(source_display_name("dir/a\"b\t.py"), "a\"b\t.py");
}

}  // namespace
}  // namespace tessil::app
