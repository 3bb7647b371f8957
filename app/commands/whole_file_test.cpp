#include "app/commands/whole_file.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>
#include <vector>

#include "app/startup/process_signals.h"
#include "app/testing/child_process.h"
#include "engine/testing/scratch_directory.h"

namespace tessil::app {
namespace {

namespace fs = std::filesystem;
using tessil::testing::read_file;
using tessil::testing::ScratchDirectory;

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::expected<void, WholeFileError> write(const fs::path& path, std::string_view text) {
  const std::array<std::string_view, 2> parts = {text, "\n"};
  return write_whole_new_file(path, parts);
}

TEST(WholeFile, WritesTheFileWholeUnderItsNameAndNothingBeside) {
  ScratchDirectory dir;
  const mode_t previous = ::umask(022);
  const auto written = write(dir.path() / "r.csv", "a,b");
  ::umask(previous);
  ASSERT_TRUE(written.has_value());
  EXPECT_EQ(read_file(dir.path() / "r.csv"), "a,b\n");
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"r.csv"});
  struct stat status {};
  ASSERT_EQ(::stat((dir.path() / "r.csv").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0644u);
}

TEST(WholeFile, NeverReplacesAnythingAtTheName) {
  ScratchDirectory dir;
  dir.write("taken.csv", "kept");
  fs::create_symlink(dir.path() / "elsewhere.csv", dir.path() / "dangling.csv");
  fs::create_directory(dir.path() / "folder.csv");
  for (const char* name : {"taken.csv", "dangling.csv", "folder.csv"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(write(dir.path() / name, "new").error(), (WholeFileError{WholeFileError::Step::Exists, 0}));
  }
  EXPECT_EQ(read_file(dir.path() / "taken.csv"), "kept");
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"dangling.csv", "folder.csv", "taken.csv"}));
  EXPECT_EQ(write(dir.path() / "no-folder" / "r.csv", "x").error().step, WholeFileError::Step::Create);
  EXPECT_EQ(write(dir.path() / "", "x").error().step, WholeFileError::Step::Create);
}

// A write cut short (here by a file-size limit, as by a full disk) leaves
// nothing, and the same name can be written at once afterwards.
TEST(WholeFile, AFailedWriteLeavesNothingAndTheNameFree) {
  ScratchDirectory dir;
  const fs::path path = dir.path() / "r.html";
  const std::string text(100000, 'x');
  ChildOptions options;
  options.file_size_limit = 4096;
  const ChildOutcome outcome = run_in_child(
      [&] {
        ignore_file_size_signal();
        const auto written = write(path, text);
        return !written && written.error() == WholeFileError{WholeFileError::Step::Write, EFBIG} ? 0 : 1;
      },
      options);
  EXPECT_TRUE(outcome.exited_with(0));
  EXPECT_TRUE(names_in(dir.path()).empty());
  ASSERT_TRUE(write(path, text).has_value());
  EXPECT_EQ(fs::file_size(path), text.size() + 1);
}

// SIGINT or SIGTERM in the middle of a long write: the program ends by the
// signal, and nothing is left.
TEST(WholeFile, ASignalDuringTheWriteLeavesNothing) {
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal_number);
    ScratchDirectory dir;
    const fs::path path = dir.path() / "r.json";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      remove_partial_file_on_termination();
      // 4 GiB from one 1 MiB buffer: far longer than the signal takes.
      const std::string block(std::size_t{1} << 20, 'x');
      const std::vector<std::string_view> parts(4096, block);
      (void)write_whole_new_file(path, parts);
      ::_exit(3);
    }
    // Wait for the temporary file to grow, then signal.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool growing = false;
    while (!growing && std::chrono::steady_clock::now() < deadline) {
      for (const auto& entry : fs::directory_iterator(dir.path())) {
        std::error_code ec;
        if (entry.path().extension() == ".partial" && fs::file_size(entry.path(), ec) > (1u << 20)) growing = true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(growing);
    ::kill(child, signal_number);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), signal_number);
    EXPECT_TRUE(names_in(dir.path()).empty()) << ::testing::PrintToString(names_in(dir.path()));
  }
}

// A signal after the report has its name (as the run ends) leaves the run
// a success: never a complete report behind a failed exit status.
TEST(WholeFile, ASignalAfterTheNameIsGivenEndsTheRunAsASuccess) {
  ScratchDirectory dir;
  const fs::path path = dir.path() / "r.csv";
  const ChildOutcome outcome = run_in_child([&] {
    remove_partial_file_on_termination();
    if (!write(path, "a,b")) return 3;
    ::raise(SIGTERM);
    return 4;
  });
  EXPECT_TRUE(outcome.exited_with(0)) << static_cast<int>(outcome.end) << " " << outcome.code;
  EXPECT_EQ(read_file(path), "a,b\n");
}

}  // namespace
}  // namespace tessil::app
