/*
 * The tests check both halves of report writing against real file system objects. Creation goes
 * through write_new_report with paths in a scratch directory, while write and flush failures go
 * straight to write_report_to, using descriptors that open normally but fail later. Those
 * descriptors belong to the test, which closes them itself because write_report_to leaves them
 * open.
 */
#include "app/commands/report_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "engine/testing/scratch_directory.h"

namespace tessil::app {
namespace {

using tessil::testing::read_file;
using tessil::testing::ScratchDirectory;

class ReportFileTest : public ::testing::Test {
 protected:
  ScratchDirectory dir_;
};

TEST_F(ReportFileTest, CreatesTheDocumentFollowedByOneLineFeed) {
  const auto path = dir_.path() / "report.json";
  ASSERT_TRUE(write_new_report(path, "{\n  \"a\": 1\n}").has_value());
  EXPECT_EQ(read_file(path), "{\n  \"a\": 1\n}\n");

  // The umask can only be read by setting it, so it is put back at once; with a mask of 022 the
  // expected mode is 0666 & ~022 = 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(std::filesystem::status(path).permissions(), static_cast<std::filesystem::perms>(0666 & ~mask));
}

TEST_F(ReportFileTest, NeverReplacesAnythingAtThePath) {
  const auto first = dir_.path() / "report.json";
  ASSERT_TRUE(write_new_report(first, "{}").has_value());
  EXPECT_EQ(write_new_report(first, "{\"second\":true}").error(), StudioError::of(StudioFailure::ExportExists));
  // The first content is still there, so the refused call neither truncated nor wrote to the file.
  EXPECT_EQ(read_file(first), "{}\n");

  // A link left at the name is not followed, even when it dangles.
  const auto link = dir_.path() / "link.json";
  std::filesystem::create_symlink(dir_.path() / "target.json", link);
  EXPECT_EQ(write_new_report(link, "{}").error(), StudioError::of(StudioFailure::ExportExists));
  // Had the open followed the link, it would have created this target.
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "target.json"));

  // The device exists, so it is refused before anything is written to it.
  EXPECT_EQ(write_new_report("/dev/full", "{}").error(), StudioError::of(StudioFailure::ExportExists));
}

TEST_F(ReportFileTest, OtherCreationFailureCannotBeCreated) {
  // A missing parent directory sets ENOENT rather than EEXIST, which selects ExportCreate.
  EXPECT_EQ(write_new_report(dir_.path() / "no-such-dir" / "r.json", "{}").error(),
            StudioError::of(StudioFailure::ExportCreate));
  EXPECT_EQ(write_new_report("", "{}").error(), StudioError::of(StudioFailure::ExportCreate));
}

TEST_F(ReportFileTest, WriteFailureIsReportedIncomplete) {
  // Every write to this device fails with ENOSPC; it is opened directly because write_new_report
  // refuses a path that exists.
  const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  const auto written = write_report_to(full, "{}");
  ::close(full);
  ASSERT_FALSE(written.has_value());
  // ExportCreate shares this code, so the message is needed to tell the two failures apart.
  EXPECT_EQ(written.error().code(), "STUDIO_EXPORT_IO");
  EXPECT_EQ(written.error().message(), "The report may be incomplete; choose a new filename to retry.");
}

TEST_F(ReportFileTest, FlushFailureIsReportedIncomplete) {
  // A pipe accepts the bytes but cannot be flushed to a storage device.
  int pipe_ends[2];
  // The read end stays open until after the write, since writing to a pipe without a reader raises
  // SIGPIPE.
  ASSERT_EQ(::pipe(pipe_ends), 0);
  const auto written = write_report_to(pipe_ends[1], "{}");
  ::close(pipe_ends[0]);
  ::close(pipe_ends[1]);
  EXPECT_EQ(written.error(), StudioError::of(StudioFailure::ExportIncomplete));
}

}  // namespace
}  // namespace tessil::app
