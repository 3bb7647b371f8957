#include "cli/cli.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "studio/commands/json_writer.h"

namespace tessil::cli {
namespace {

struct CliRun {
  int status = -1;
  std::string out;
  std::string err;
};

CliRun run(std::vector<std::string> args) {
  const std::vector<std::string_view> views(args.begin(), args.end());
  std::ostringstream out;
  std::ostringstream err;
  CliRun result;
  result.status = run_cli(views, out, err);
  result.out = out.str();
  result.err = err.str();
  return result;
}

std::size_t line_count(const std::string& text) { return static_cast<std::size_t>(std::ranges::count(text, '\n')); }

class CliTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "tessil-cli-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    directory_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(directory_); }

  std::string write(std::string_view name, std::string_view content) {
    const std::filesystem::path path = directory_ / name;
    std::ofstream(path, std::ios::binary) << content;
    return path.string();
  }

  std::filesystem::path directory_;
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

TEST_F(CliTest, SizeLimit) {
  const CliRun at_limit = run({"tokens", write("at.py", std::string(65536, ';'))});
  EXPECT_EQ(at_limit.status, 0);
  EXPECT_EQ(line_count(at_limit.out), 65536u);

  const CliRun over = run({"tokens", write("over.py", std::string(65537, ' '))});
  EXPECT_EQ(over.status, 1);
  EXPECT_EQ(over.out, "");
  EXPECT_EQ(line_count(over.err), 1u);
  EXPECT_NE(over.err.find("larger than 65536 bytes"), std::string::npos) << over.err;
}

TEST_F(CliTest, FilesThatCannotBeUsed) {
  struct Row {
    std::string name;
    std::string path;
    std::string message;
  };
  const std::vector<Row> rows = {
      {"missing", (directory_ / "missing.py").string(), "No such file or directory"},
      {"directory", directory_.string(), "Is a directory"},
      {"invalid", write("latin1.py", "s = '\xE9'\n"), "not UTF-8: invalid byte sequence at byte 5"},
      {"truncated", write("cut.py", "s = '\xE2\x82"), "not UTF-8: it ends inside a character at byte 5"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const CliRun result = run({"tokens", row.path});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(line_count(result.err), 1u);
    EXPECT_TRUE(result.err.starts_with("tessil tokens: ")) << result.err;
    EXPECT_NE(result.err.find(row.message), std::string::npos) << result.err;
  }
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
    SCOPED_TRACE(testing::PrintToString(args));
    const CliRun result = run(args);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("usage: tessil"), std::string::npos) << result.err;
  }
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
  EXPECT_EQ(version.out, "tessil 0.1.0\n");
}

TEST(JsonStringTest, Escapes) {
  const std::array<std::pair<std::string_view, std::string_view>, 6> rows = {{
      {"plain", "\"plain\""},
      {"\"\\", R"("\"\\")"},
      {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
      {std::string_view("\0\x1F\x7F", 3), "\"\\u0000\\u001f\x7F\""},
      {"€ é", "\"€ é\""},
      {"", "\"\""},
  }};
  for (const auto& [text, json] : rows) {
    SCOPED_TRACE(json);
    std::string out;
    studio::append_json_string(out, text);
    EXPECT_EQ(out, json);
  }
}

}  // namespace
}  // namespace tessil::cli
