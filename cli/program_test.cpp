// The built `tessil` program in a child process: what only a real process
// shows (its standard output on a full device, a file-size limit, a FIFO
// that would block an open). Each child has a timeout, so a regression that
// hangs fails here instead of stopping the suite.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "app/testing/child_process.h"
#include "engine/testing/scratch_directory.h"

namespace tessil::cli {
namespace {

using app::ChildOptions;
using app::ChildOutcome;
using app::run_program;
using tessil::testing::read_file;
using tessil::testing::ScratchDirectory;

const std::filesystem::path kProgram = TESSIL_PROGRAM;

class ProgramTest : public ::testing::Test {
 protected:
  ChildOutcome run(std::vector<std::string> args, const std::filesystem::path& out = "/dev/null",
                   std::optional<rlim_t> file_size_limit = std::nullopt) {
    return run_as(kProgram, std::move(args), out, file_size_limit);
  }
  ChildOutcome run_as(const std::filesystem::path& program, std::vector<std::string> args,
                      const std::filesystem::path& out = "/dev/null",
                      std::optional<rlim_t> file_size_limit = std::nullopt) {
    ChildOptions options;
    options.stdout_path = out;
    options.stderr_path = err_path();
    options.file_size_limit = file_size_limit;
    return run_program(program, std::move(args), options);
  }
  std::filesystem::path err_path() const { return dir_.path() / "stderr"; }
  std::string err() const { return read_file(err_path()); }

  ScratchDirectory dir_;
};

TEST_F(ProgramTest, ASourceThatIsAFifoIsRefusedWithoutWaiting) {
  const std::string fifo = (dir_.path() / "pipe.py").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string good = dir_.write("good.py", "x = 1\n").string();
  const std::string refused =
      R"({"code":"STUDIO_IMPORT_TYPE","message":"Select a regular source file.","path":")" + fifo + "\"}\n";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"tokens", fifo}, {"analyze", good, fifo}, {"inspect", fifo, good}}) {
    SCOPED_TRACE(args.front());
    EXPECT_TRUE(run(args).exited_with(1));
    EXPECT_EQ(err(), refused);
  }
}

// `tessil info` from an installed layout whose model file is something else
// than a regular file: the resource error, never a wait on a FIFO.
TEST_F(ProgramTest, AModelFileThatIsNoRegularFileIsTheResourceError) {
  namespace fs = std::filesystem;
  const fs::path shipped = kProgram.parent_path().parent_path() / "share/tessil-studio/resources/models";
  struct Row {
    const char* file;
    std::function<void(const fs::path&)> replace;
  };
  const Row rows[] = {
      {"E10.bin", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
      {"vocabulary.json", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
      {"E10.bin", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
      {"vocabulary.json", [](const fs::path& p) { fs::create_directory(p); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file);
    ScratchDirectory install;
    fs::create_directories(install.path() / "bin");
    const fs::path models = install.path() / "share/tessil-studio/resources/models";
    fs::create_directories(models);
    fs::copy_file(kProgram, install.path() / "bin/tessil");
    for (const char* name : {"E10.bin", "vocabulary.json"}) {
      if (name != std::string_view(row.file)) fs::copy_file(shipped / name, models / name);
    }
    row.replace(models / row.file);
    EXPECT_TRUE(run_as(install.path() / "bin/tessil", {"info"}).exited_with(1));
    EXPECT_EQ(err(), "{\"code\":\"STUDIO_RESOURCE_SIZE\",\"message\":\"A model resource has an unexpected size.\"}\n");
  }
}

// A write that fails (no space, here) is a failure of the command, reported
// on standard error, whatever the command printed.
TEST_F(ProgramTest, OutputToAFullDeviceFails) {
  const std::string a = dir_.write("a.py", "def f(x):\n    return x\n").string();
  const std::vector<std::vector<std::string>> commands = {
      {"--help"}, {"--version"},     {"tokens", a},     {"tokens", "--help"},
      {"info"},   {"analyze", a, a}, {"inspect", a, a}, {"analyze", "--help"},
  };
  for (const auto& args : commands) {
    SCOPED_TRACE(::testing::PrintToString(args));
    EXPECT_TRUE(run(args, "/dev/full").exited_with(1));
    EXPECT_EQ(err(), "tessil: cannot write to standard output: No space left on device\n");
  }
}

// Under `ulimit -f` a write past the limit fails with EFBIG instead of
// killing the program with SIGXFSZ, so the failure is reported.
TEST_F(ProgramTest, OutputPastTheFileSizeLimitFails) {
  const std::string a = dir_.write("a.py", std::string(2000, ';')).string();  // 2000 token lines
  const auto out = dir_.path() / "tokens.jsonl";
  const ChildOutcome outcome = run({"tokens", a}, out, 4096);
  EXPECT_TRUE(outcome.exited_with(1)) << static_cast<int>(outcome.end) << " " << outcome.code;
  EXPECT_EQ(err(), "tessil: cannot write to standard output: File too large\n");
  EXPECT_EQ(std::filesystem::file_size(out), 4096u);
}

// The summary line says the comparison was delivered: it never comes before
// standard output is written, so a full device shows only the failure.
TEST_F(ProgramTest, TheCompareSummaryFollowsOnlyADeliveredOutput) {
  std::filesystem::create_directories(dir_.path() / "class");
  dir_.write("class/a.py", "def f(x):\n    return x + 1\n");
  dir_.write("class/b.py", "def g(y):\n    return y * 2\n");
  const std::string folder = (dir_.path() / "class").string();
  for (const std::string format : {"json", "csv", "html"}) {
    SCOPED_TRACE(format);
    const ChildOutcome full = run({"compare", folder, "--format", format}, "/dev/full");
    EXPECT_TRUE(full.exited_with(1)) << static_cast<int>(full.end) << " " << full.code;
    EXPECT_EQ(err(), "tessil compare: cannot write the output: No space left on device\n");
    EXPECT_TRUE(run({"compare", folder, "--format", format}).exited_with(0));
    EXPECT_NE(err().find("2 files, 2 compared"), std::string::npos) << err();
  }
}

// A report file cut short by a file-size limit (as by a full disk) is not
// left behind in any format, and the same command then succeeds.
TEST_F(ProgramTest, ACompareReportThatCannotBeWrittenWholeLeavesNothing) {
  std::filesystem::create_directories(dir_.path() / "class");
  std::filesystem::create_directories(dir_.path() / "out");
  for (int i = 0; i < 6; ++i) {
    dir_.write("class/s" + std::to_string(i) + ".py",
               "def f(x):\n    total = 0\n    for i in range(x):\n        total += i * " + std::to_string(i) +
                   "\n    return total\n");
  }
  const std::string folder = (dir_.path() / "class").string();
  for (const std::string format : {"table", "json", "csv", "html"}) {
    SCOPED_TRACE(format);
    const std::string output = (dir_.path() / "out" / ("r." + format)).string();
    const std::vector<std::string> args = {"compare", folder, "--format", format, "--output", output};
    const ChildOutcome cut = run(args, "/dev/null", 128);
    EXPECT_TRUE(cut.exited_with(1)) << static_cast<int>(cut.end) << " " << cut.code;
    EXPECT_EQ(err(), "tessil compare: cannot write '" + output + "': File too large; nothing was saved\n");
    EXPECT_TRUE(std::filesystem::is_empty(dir_.path() / "out"));
    EXPECT_TRUE(run(args).exited_with(0)) << err();
    EXPECT_GT(std::filesystem::file_size(output), 128u);
    std::filesystem::remove(output);
  }
}

// Under `ulimit -v` a comparison that needs more memory than it may have (a
// trigram cache for each of 1,024 worker threads encoding the files of the
// listed pairs) is an error, not an abort; with fewer threads the same files
// compare under the same limit.
TEST_F(ProgramTest, ACompareOutOfMemoryIsAnError) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit leaves";
#else
  std::filesystem::create_directory(dir_.path() / "class");
  for (int i = 0; i < 1100; ++i) {
    // All share one function, so that the thousand listed pairs name them all.
    dir_.write("class/s" + std::to_string(i) + ".py",
               "def f(x):\n    total = 0\n    for i in range(x):\n        total += i * i\n    return total\n\n"
               "print(f(" +
                   std::to_string(i) + "))\n");
  }
  const std::string folder = (dir_.path() / "class").string();
  ChildOptions options;
  options.stderr_path = err_path();
  options.address_space_limit = rlim_t{512} << 20;
  options.timeout = std::chrono::seconds(120);
  // Code in every file is forced by the task unless --task-forced 1 keeps it.
  const std::vector<std::string> compare = {"compare", folder,    "--format",      "csv", "--top",
                                            "1000",    "--quiet", "--task-forced", "1",   "--jobs"};

  options.stdout_path = dir_.path() / "many.csv";
  auto many = compare;
  many.push_back("1024");
  const ChildOutcome refused = run_program(kProgram, many, options);
  EXPECT_TRUE(refused.exited_with(1)) << static_cast<int>(refused.end) << " " << refused.code;
  EXPECT_EQ(err(),
            "tessil compare: not enough memory for this comparison; list fewer pairs (--top K), or try fewer --jobs or "
            "fewer files at a time\n");
  EXPECT_EQ(std::filesystem::file_size(dir_.path() / "many.csv"), 0u);

  options.stdout_path = dir_.path() / "few.csv";
  auto few = compare;
  few.push_back("2");
  const ChildOutcome compared = run_program(kProgram, few, options);
  EXPECT_TRUE(compared.exited_with(0)) << static_cast<int>(compared.end) << " " << compared.code << " " << err();
  EXPECT_NE(read_file(dir_.path() / "few.csv").find("\npair,3,"), std::string::npos);
#endif
}

}  // namespace
}  // namespace tessil::cli
