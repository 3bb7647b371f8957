#include "cli/cli.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/startup/version.h"
#include "cli/command.h"
#include "cli/command_line.h"
#include "cli/standard_output.h"
#include "cli/testing/cli_run.h"
#include "engine/testing/scratch_directory.h"

namespace tessil::cli {
namespace {

using testing::CliRun;
using testing::run;

std::size_t line_count(const std::string& text) { return static_cast<std::size_t>(std::ranges::count(text, '\n')); }

class CliTest : public ::testing::Test {
 protected:
  std::string write(std::string_view name, std::string_view content) { return scratch_.write(name, content).string(); }

  tessil::testing::ScratchDirectory scratch_;
};

TEST_F(CliTest, TokensAsJsonLines) {
  const std::string path = write("a.py", "def f(x):\r\n    return x+'€'  # c\n\x01 \\\n");
  const CliRun result = run({"tokens", path});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out,
            "{\"class\":\"Keyword\",\"start\":0,\"end\":3,\"key\":\"def\"}\n"
            "{\"class\":\"Identifier\",\"start\":4,\"end\":5,\"key\":\"IDENT\"}\n"
            "{\"class\":\"Delimiter\",\"start\":5,\"end\":6,\"key\":\"(\"}\n"
            "{\"class\":\"Identifier\",\"start\":6,\"end\":7,\"key\":\"IDENT\"}\n"
            "{\"class\":\"Delimiter\",\"start\":7,\"end\":8,\"key\":\")\"}\n"
            "{\"class\":\"Delimiter\",\"start\":8,\"end\":9,\"key\":\":\"}\n"
            "{\"class\":\"Keyword\",\"start\":15,\"end\":21,\"key\":\"return\"}\n"
            "{\"class\":\"Identifier\",\"start\":22,\"end\":23,\"key\":\"IDENT\"}\n"
            "{\"class\":\"Operator\",\"start\":23,\"end\":24,\"key\":\"+\"}\n"
            "{\"class\":\"String\",\"start\":24,\"end\":29,\"key\":\"STRING\"}\n"
            "{\"class\":\"Other\",\"start\":35,\"end\":36,\"key\":\"\\u0001\"}\n"
            "{\"class\":\"Other\",\"start\":37,\"end\":38,\"key\":\"\\\\\"}\n");
}

TEST_F(CliTest, EmptyFileGivesNoLines) {
  const CliRun result = run({"tokens", write("empty.py", "")});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "");
}

// The line every command prints for a source file it cannot use.
std::string source_failure(std::string_view code, std::string_view message, std::string_view path) {
  return "{\"code\":\"" + std::string(code) + "\",\"message\":\"" + std::string(message) + "\",\"path\":\"" +
         std::string(path) + "\"}\n";
}

TEST_F(CliTest, SizeLimit) {
  const CliRun at_limit = run({"tokens", write("at.py", std::string(65536, ';'))});
  EXPECT_EQ(at_limit.status, 0);
  EXPECT_EQ(line_count(at_limit.out), 65536u);

  const std::string over_path = write("over.py", std::string(65537, ' '));
  const CliRun over = run({"tokens", over_path});
  EXPECT_EQ(over.status, 1);
  EXPECT_EQ(over.out, "");
  EXPECT_EQ(over.err, source_failure("STUDIO_SOURCE_TOO_LARGE", "Source files are limited to 64 KiB.", over_path));
}

// The window's import rules, in the same error form as analyze: a FIFO, a
// device, a directory and a /proc file are refused, never read or waited on.
TEST_F(CliTest, FilesThatCannotBeUsed) {
  const std::string fifo = (scratch_.path() / "pipe.py").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Row {
    std::string path;
    std::string_view code;
    std::string_view message;
  };
  constexpr std::string_view kUnreadable = "The source file could not be read.";
  constexpr std::string_view kNotRegular = "Select a regular source file.";
  const Row rows[] = {
      {(scratch_.path() / "missing.py").string(), "STUDIO_IMPORT_IO", kUnreadable},
      {scratch_.path().string(), "STUDIO_IMPORT_TYPE", kNotRegular},
      {fifo, "STUDIO_IMPORT_TYPE", kNotRegular},
      {"/dev/null", "STUDIO_IMPORT_TYPE", kNotRegular},
      {"/proc/self/status", "STUDIO_IMPORT_TYPE", kNotRegular},
      {write("latin1.py", "s = '\xE9'\n"), "STUDIO_SOURCE_ENCODING", "Select a UTF-8 encoded source file."},
      {write("cut.py", "s = '\xE2\x82"), "STUDIO_SOURCE_ENCODING", "Select a UTF-8 encoded source file."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    const CliRun result = run({"tokens", row.path});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, source_failure(row.code, row.message, row.path));
  }
}

// A name from outside cannot break the one-line message or reach the
// terminal as a control sequence.
// A name in a message is shown escaped, each byte that is not UTF-8 as
// \xHH and a direction control as \uxxxx, never replaced; in the one-line
// JSON error it stays valid JSON, its bytes beside it.
TEST_F(CliTest, NamesAreEscapedInMessages) {
  const std::string name = "a\nb\x1b[31m\x7f\xC2\x85\xE2\x80\xA8\xE2\x80\xAE\xFF\"\\.py";
  const std::string escaped = "a\\nb\\u001b[31m\\u007f\\u0085\\u2028\\u202e\\xFF\\\"\\\\.py";
  const std::string folder = (scratch_.path() / "").string();
  const CliRun missing = run({"tokens", folder + name});
  EXPECT_EQ(missing.status, 1);
  const auto error = nlohmann::json::parse(missing.err);
  EXPECT_EQ(error["code"], "STUDIO_IMPORT_IO");
  EXPECT_EQ(error["path"], "\"" + folder + escaped + "\"");
  std::string bytes;
  for (const char c : folder + name) {
    static constexpr std::string_view kDigits = "0123456789abcdef";
    bytes += kDigits[static_cast<unsigned char>(c) >> 4];
    bytes += kDigits[static_cast<unsigned char>(c) & 0xF];
  }
  EXPECT_EQ(error["path_bytes"], bytes);

  const CliRun option = run({"tokens", "--" + name});
  EXPECT_EQ(option.status, 2);
  EXPECT_TRUE(option.err.starts_with("tessil tokens: unknown option \"--" + escaped + "\"\n")) << option.err;
  const CliRun command = run({name});
  EXPECT_TRUE(command.err.starts_with("tessil: unknown command \"" + escaped + "\"\n")) << command.err;
}

TEST_F(CliTest, OptionsEndAtDoubleDash) {
  const std::string path = write("-dash.py", "x");
  const CliRun result = run({"tokens", "--", path});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(line_count(result.out), 1u);
}

TEST(CliUsageTest, UsageErrorsExitTwo) {
  const std::vector<std::vector<std::string>> rows = {
      {}, {"frobnicate"}, {"tokens"}, {"tokens", "a.py", "b.py"}, {"tokens", "--verbose", "a.py"}, {"-x"},
  };
  for (const auto& args : rows) {
    SCOPED_TRACE(::testing::PrintToString(args));
    const CliRun result = run(args);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("usage: tessil"), std::string::npos) << result.err;
  }
}

TEST(StandardOutputTest, AFailedWriteIsAFailureWithItsReason) {
  const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  std::ostringstream err;
  {
    StandardOutput out(full);
    out.stream() << "{}\n";
    EXPECT_EQ(out.finish(0, err), 1);
    EXPECT_EQ(err.str(), "tessil: cannot write to standard output: No space left on device\n");
  }
  {
    StandardOutput out(full);
    out.stream() << "usage";
    EXPECT_EQ(out.finish(2, err), 2);  // a usage error stays one
  }
  {
    StandardOutput out(full);
    EXPECT_EQ(out.finish(0, err), 0);  // nothing to write cannot fail
  }
  {
    // A command that flushes sees the failure at once, and says so itself.
    StandardOutput out(full);
    std::ostringstream quiet;
    out.stream() << std::string(100000, 'x') << std::flush;
    EXPECT_TRUE(out.stream().fail());
    EXPECT_EQ(out.finish(1, quiet), 1);
    EXPECT_EQ(quiet.str(), "");
  }
  ::close(full);
}

// What a command flushes is written at once, whole, in order.
TEST(StandardOutputTest, FlushedBytesReachTheDescriptorInOrder) {
  tessil::testing::ScratchDirectory dir;
  const auto path = dir.path() / "out";
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  StandardOutput out(fd);
  const std::string large(200000, 'y');
  out.stream() << "a" << large << 'b' << std::flush;
  EXPECT_EQ(tessil::testing::read_file(path), "a" + large + "b");
  out.stream() << "c";
  std::ostringstream err;
  EXPECT_EQ(out.finish(0, err), 0);
  EXPECT_EQ(tessil::testing::read_file(path), "a" + large + "bc");
  ::close(fd);
}

TEST(CliUsageTest, HelpAndVersion) {
  const CliRun help = run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("tokens FILE"), std::string::npos);
  EXPECT_EQ(help.err, "");

  const CliRun command_help = run({"tokens", "--help"});
  EXPECT_EQ(command_help.status, 0);
  EXPECT_TRUE(command_help.out.starts_with("usage: tessil tokens FILE\n"));

  const CliRun version = run({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "tessil " + std::string(app::kVersion) + "\n");
}

// Valued options read "--name VALUE" and "--name=VALUE" alike, and the value
// is the next argument whatever it looks like; a flag takes no value.
TEST(CommandLineTest, ValuedOptions) {
  static constexpr std::string_view kFlags[] = {"--quiet"};
  static constexpr std::string_view kValued[] = {"--top"};
  constexpr CommandSyntax kSyntax{.name = "try",
                                  .operands = "[--quiet] [--top N] PATH...",
                                  .operand_count = 1,
                                  .more_operands = true,
                                  .operand_name = "PATH",
                                  .flags = kFlags,
                                  .valued = kValued};
  struct Row {
    std::vector<std::string_view> args;
    std::string parsed;  // "operands | name=value ..." or the first line of the usage error
  };
  const Row rows[] = {
      {{"--top", "5", "a"}, "a | --top=5"},
      {{"--top=5", "a", "b"}, "a b | --top=5"},
      {{"--top=", "a"}, "a | --top="},
      {{"--top", "--quiet", "a"}, "a | --top=--quiet"},
      {{"--top", "1", "--top=2", "a"}, "a | --top=1 --top=2"},
      {{"a", "--", "--top", "-"}, "a --top - |"},
      {{"a", "--top"}, "tessil try: --top needs a value"},
      {{"--topx=1", "a"}, "tessil try: unknown option \"--topx=1\""},
      {{"--quiet=1", "a"}, "tessil try: unknown option \"--quiet=1\""},
      {{"--top", "a"}, "tessil try: expects at least one PATH"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::PrintToString(row.args));
    std::ostringstream out;
    std::ostringstream err;
    const auto line = parse_command_line(kSyntax, row.args, out, err);
    std::string parsed;
    if (line) {
      for (const std::string_view operand : line->operands) parsed.append(operand).append(" ");
      parsed += "|";
      for (const auto& [name, value] : line->values) parsed.append(" ").append(name).append("=").append(value);
    } else {
      EXPECT_EQ(line.error(), kExitUsage);
      parsed = err.str().substr(0, err.str().find('\n'));
    }
    EXPECT_EQ(parsed, row.parsed);
    EXPECT_EQ(out.str(), "");
  }
}

}  // namespace
}  // namespace tessil::cli
