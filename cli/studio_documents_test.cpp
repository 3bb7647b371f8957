// The document commands in-process. A test program does not sit in a "bin"
// directory, so start-up finds no resource directory: that is the window's
// STUDIO_RESOURCE_PATH, printed as the error object. The real model is
// exercised by the tessil_*_document tests on the built program.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/testing/cli_run.h"
#include "engine/testing/scratch_directory.h"

namespace tessil::cli {
namespace {

using tessil::testing::ScratchDirectory;

using testing::CliRun;
using testing::run;

TEST(DocumentCommands, StartUpFailureIsTheErrorObjectOnStandardError) {
  ScratchDirectory dir;
  const std::string a = dir.write("a.py", "x = 1\n").string();
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"info"}, {"analyze", a, a}, {"inspect", a, a}}) {
    SCOPED_TRACE(args.front());
    const CliRun result = run(args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "{\"code\":\"STUDIO_RESOURCE_PATH\",\"message\":\"Model resources are unavailable.\"}\n");
  }
}

// Every failure about one of the files names it.
TEST(DocumentCommands, FilesAreReadByTheImportRules) {
  ScratchDirectory dir;
  const std::string good = dir.write("good.py", "x\n").string();
  const std::string fifo = (dir.path() / "pipe.py").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Row {
    std::string a;
    std::string b;
    const char* code;
  };
  const Row kRows[] = {
      {fifo, good, "STUDIO_IMPORT_TYPE"},
      {good, dir.write("latin1.py", "s = '\xE9'\n").string(), "STUDIO_SOURCE_ENCODING"},
      {dir.write("big.py", std::string(65537, '#')).string(), good, "STUDIO_SOURCE_TOO_LARGE"},
      {(dir.path() / "absent.py").string(), good, "STUDIO_IMPORT_IO"},
      {good, dir.write("blank.py", " \n\t\n").string(), "STUDIO_EMPTY_SOURCE"},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.code);
    const CliRun result = run({"analyze", row.a, row.b});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err.rfind(std::string("{\"code\":\"") + row.code + "\"", 0), 0u) << result.err;
    const std::string& failing = row.a == good ? row.b : row.a;
    EXPECT_TRUE(result.err.ends_with(",\"path\":\"" + failing + "\"}\n")) << result.err;
  }
}

TEST(DocumentCommands, UsageErrorsAndHelp) {
  EXPECT_EQ(run({"analyze", "a.py"}).status, 2);
  EXPECT_EQ(run({"inspect", "a.py", "b.py", "c.py"}).status, 2);
  EXPECT_EQ(run({"info", "a.py"}).status, 2);
  EXPECT_EQ(run({"info", "--compact"}).status, 2);
  const CliRun help = run({"analyze", "--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("usage: tessil analyze [--pretty] A.py B.py\n", 0), 0u);
  EXPECT_NE(run({"--help"}).out.find("  inspect [--pretty] A.py B.py\n"), std::string::npos);
}

}  // namespace
}  // namespace tessil::cli
