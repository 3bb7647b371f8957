/*
 * Builds archives in memory, reads them back through read_archive and compares the result with
 * expected lines or with a refusal. The limit in python_files decides which members are wanted,
 * read keeps the members and drops the folder list, and listed turns them into one string each, so
 * a single comparison covers order, path, bytes and skip message. Name handling is tested apart
 * from the reader; the reader's tests then cover listings that succeed, members skipped within a
 * good archive, and inputs refused as a whole.
 */
#include "cli/intake/archive_reader.h"

#include <gtest/gtest.h>

#include "cli/intake/member_name.h"
#include "cli/testing/archive_fixtures.h"

namespace tessil::cli {
namespace {

using testing::ArchiveFormat;
using testing::FixtureMember;
using testing::make_archive;

// Python files up to 100 bytes, as the comparison would take them.
std::optional<std::uint64_t> python_files(std::string_view path) {
  // Matches on the final component, so "bob.zip!/solution.py" is judged as "solution.py". A name
  // without the suffix gets no limit, which keeps it out of the listing altogether instead of
  // adding a skip line.
  return member_file_name(path).ends_with(".py") ? std::optional<std::uint64_t>(100) : std::nullopt;
}

std::expected<std::vector<ArchiveMember>, ArchiveFailure> read(const std::string& bytes,
                                                               const ArchiveBounds& bounds = {}) {
  auto listing = read_archive(bytes, python_files, bounds);
  if (!listing) return std::unexpected(listing.error());
  return std::move(listing->members);
}

// "path=bytes" for members taken, "path: message" for members skipped.
std::vector<std::string> listed(const std::vector<ArchiveMember>& members) {
  std::vector<std::string> lines;
  for (const ArchiveMember& member : members) {
    // A skipped member shows its message and not its bytes, so the two kinds of line cannot be
    // mistaken for each other in the expected lists.
    lines.push_back(member.skip ? member.path + ": " + member.skip->message : member.path + "=" + member.bytes);
  }
  return lines;
}

TEST(MemberName, NormalisesOrRefuses) {
  EXPECT_EQ(member_path("./alice//solution.py"), "alice/solution.py");
  EXPECT_EQ(member_path("alice\\sub\\a.py"), "alice/sub/a.py");
  // The first ".." refuses the name; components are not resolved against each other, so
  // "a/../x.py" would be refused too.
  EXPECT_EQ(member_path("a/../../x.py"), std::unexpected(MemberNameFault::Climbs));
  EXPECT_EQ(member_path("/etc/x.py"), std::unexpected(MemberNameFault::Absolute));
  EXPECT_EQ(member_path("C:\\x.py"), std::unexpected(MemberNameFault::Absolute));
  // Splits into "." and an empty component, both dropped, which leaves nothing to name.
  EXPECT_EQ(member_path("./"), std::unexpected(MemberNameFault::Empty));
  EXPECT_TRUE(in_left_out_folder("__MACOSX/alice/._a.py"));
  EXPECT_TRUE(in_left_out_folder("alice/.git/a.py"));
  // A leading dot counts for folders but not for the file itself, the last component.
  EXPECT_FALSE(in_left_out_folder("alice/.a.py"));
}

TEST(ArchiveReader, ReadsEveryKindWithFoldersAndNestedArchives) {
  const std::string nested = make_archive(ArchiveFormat::Zip, {{"solution.py", "b = 2\n"}, {"notes.txt", "hi"}});
  for (const ArchiveFormat format :
       {ArchiveFormat::Zip, ArchiveFormat::Tar, ArchiveFormat::TarGz, ArchiveFormat::TarXz}) {
    SCOPED_TRACE(static_cast<int>(format));
    // The `__MACOSX` member ends in ".py" and python_files would give it a limit, so its absence
    // below shows that the reader leaves that folder out by itself. readme.md and the nested
    // notes.txt are absent because they have no limit.
    const std::string bytes = make_archive(format, {{"alice/", "", AE_IFDIR},
                                                    {"alice/solution.py", "a = 1\n"},
                                                    {"alice/readme.md", "# hi\n"},
                                                    {"bob.zip", nested},
                                                    {"__MACOSX/alice/._solution.py", "\0\5"}});
    const auto members = read(bytes);
    ASSERT_TRUE(members.has_value()) << members.error().message;
    EXPECT_EQ(listed(*members),
              (std::vector<std::string>{"alice/solution.py=a = 1\n", "bob.zip!/solution.py=b = 2\n"}));
  }
}

TEST(ArchiveReader, ListsUnsafeMembersAndTakesNothingThrough) {
  // Depth is counted from the outer tar: that is 1, middle.zip is 2 and deep.zip would be 3, over
  // the default of 2. So deepest.py must not show up, while mid.py beside deep.zip is still taken.
  const std::string deep = make_archive(ArchiveFormat::Zip, {{"deepest.py", "x = 3\n"}});
  const std::string middle = make_archive(ArchiveFormat::Zip, {{"deep.zip", deep}, {"mid.py", "x = 2\n"}});
  // big.py is one byte over the limit of 100. Of the two a.py members the first one wins, whatever
  // the second holds. broken.zip has no limit from python_files but is opened all the same,
  // because archives are tried regardless; inside another archive its damage is a skip, not a
  // failure of the whole read.
  const std::string bytes = make_archive(ArchiveFormat::Tar, {{"../escape.py", "x = 1\n"},
                                                              {"/etc/abs.py", "x = 1\n"},
                                                              {"link.py", "", AE_IFLNK, "/etc/passwd"},
                                                              {"fifo.py", "", AE_IFIFO},
                                                              {"big.py", std::string(101, 'x')},
                                                              {"a.py", "x = 1\n"},
                                                              {"a.py", "x = 2\n"},
                                                              {"broken.zip", "PK\3\4 not really"},
                                                              {"middle.zip", middle}});
  const auto members = read(bytes);
  ASSERT_TRUE(members.has_value()) << members.error().message;
  const std::vector<std::string> expected{"../escape.py: a name that climbs out of the archive ('..')",
                                          "/etc/abs.py: an absolute name",
                                          "link.py: a link inside the archive; links are not followed",
                                          "fifo.py: a device or other special file inside the archive",
                                          "big.py: larger than 100 bytes",
                                          "a.py=x = 1\n",
                                          "a.py: a second member of the same name",
                                          "broken.zip: an archive that cannot be read: Truncated ZIP file header",
                                          "middle.zip!/deep.zip: an archive nested deeper than 2 levels",
                                          "middle.zip!/mid.py=x = 2\n"};
  EXPECT_EQ(listed(*members), expected);
}

TEST(ArchiveReader, RefusesTreesOverTheirBounds) {
  // Each row changes just the bounds it names and leaves the rest at their defaults, so that the
  // cap under test is the one that trips.
  struct Row {
    std::string name;
    ArchiveBounds bounds;
    std::string bytes;
    std::string message;
  };
  // Every file stays under the 100 bytes of python_files, so all 30 are wanted; together they pass
  // both the cap of 20 members and that of 1000 held bytes.
  std::vector<FixtureMember> many;
  for (int i = 0; i < 30; ++i)
    many.push_back({"m" + std::to_string(i) + ".py", "x = 10000000000000000000000000000000000000000000000000000\n"});
  // 4 MiB of zeros under a name python_files does not want: the caps on unpacked size and ratio
  // count data that is never kept.
  const std::string zeros = make_archive(ArchiveFormat::Zip, {{"zeros.bin", std::string(4 << 20, '\0')}});
  // Two copies of 4 MiB make 8 MiB, over the 6 MiB cap of the "unpacked" row, though either copy
  // alone would fit. This shows that the cap adds up over the whole tree.
  const std::string nested_zeros = make_archive(ArchiveFormat::Zip, {{"inner.zip", zeros}, {"b.zip", zeros}});
  // The ratio rows lower the floor to 1 MiB, since 4 MiB would stay below the default floor of 16
  // MiB and never be judged. The "unpacked" row raises the ratio instead, to keep that cap out of
  // the way.
  const std::vector<Row> rows{
      {"members", {.members = 20}, make_archive(ArchiveFormat::Zip, many), "holds more than 20 members"},
      {"ratio", {.ratio_floor = 1 << 20}, zeros, "unpacks to more than 100 times its size, as an archive bomb does"},
      {"ratio of a tar stream",
       {.ratio_floor = 1 << 20},
       make_archive(ArchiveFormat::TarGz, {{"zeros.bin", std::string(4 << 20, '\0')}}),
       "unpacks to more than 100 times its size, as an archive bomb does"},
      {"unpacked", {.unpacked_bytes = 6 << 20, .ratio = 1 << 30}, nested_zeros, "unpacks to more than 6 MiB"},
      {"ratio of a nested archive",
       {.ratio_floor = 1 << 20},
       make_archive(ArchiveFormat::Tar, {{"inner.zip", zeros}}),
       "holds 'inner.zip', which unpacks to more than 100 times its size, as an archive bomb does"},
      {"held", {.held_bytes = 1000}, make_archive(ArchiveFormat::Zip, many), "holds more than 1000 bytes of sources"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto members = read(row.bytes, row.bounds);
    // Going over a cap gives no partial listing, even when some members were within bounds.
    ASSERT_FALSE(members.has_value());
    EXPECT_EQ(members.error().kind, ArchiveFailure::Kind::Bound);
    EXPECT_EQ(members.error().message, row.message);
  }
}

TEST(ArchiveReader, SaysWhatIsNoArchive) {
  // One input has no archive signature, the other begins like a zip and stops short. Both must be
  // Unreadable rather than an empty listing; the wording is left open, so just its presence is
  // checked.
  for (const std::string& bytes : {std::string("import os\n"), std::string("PK\3\4\0\0")}) {
    const auto members = read(bytes);
    ASSERT_FALSE(members.has_value());
    EXPECT_EQ(members.error().kind, ArchiveFailure::Kind::Unreadable);
    EXPECT_FALSE(members.error().message.empty());
  }
  // Suffixes match in any letter case and need a name before them. A bare ".gz" is one compressed
  // file, not a folder of members.
  EXPECT_TRUE(is_archive_name("class.ZIP"));
  EXPECT_TRUE(is_archive_name("a.tar.gz"));
  EXPECT_TRUE(is_archive_name("a.txz"));
  EXPECT_FALSE(is_archive_name(".zip"));
  EXPECT_FALSE(is_archive_name("a.gz"));
}

}  // namespace
}  // namespace tessil::cli
