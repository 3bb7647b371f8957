/*
 * Checks how code_units splits the tokens of a Python text into statements, functions, classes and
 * methods. The first two tests go through units_of, which turns the token indices of a unit back
 * into source text, so an expected value reads as kind, name and code. The last test keeps the raw
 * indices, because there the place and length of the pieces are what matters.
 */
#include "cli/compare/code_units.h"

#include <gtest/gtest.h>

namespace tessil::cli {
namespace {

struct Shown {
  std::string kind;
  std::string name;
  std::string text;  // the unit's source, first to last token

  friend bool operator==(const Shown&, const Shown&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Shown& unit) {
    return out << unit.kind << " " << unit.name << ": " << ::testing::PrintToString(unit.text);
  }
};

std::vector<Shown> units_of(std::string_view text) {
  const auto tokens = lexer::scan(text);
  std::vector<Shown> shown;
  for (const CodeUnit& unit : code_units(text, *tokens)) {
    // Tokens carry byte offsets into text, with end just past the last byte. Indentation before a
    // unit's first token is therefore left out, while that of its later lines stays in the
    // expected strings.
    const std::uint32_t start = (*tokens)[unit.first_token].start;
    const std::uint32_t end = (*tokens)[unit.last_token].end;
    shown.push_back({std::string(unit_kind_name(unit.kind)), unit.name, std::string(text.substr(start, end - start))});
  }
  return shown;
}

TEST(CodeUnits, FunctionsClassesMethodsAndTheStatementsBetween) {
  const std::string text =
      "import os\n"
      "LIMIT = (1,\n"
      "         2)  # brackets continue the line\n"
      "\n"
      "@cache\n"
      "def first(x):\n"
      "    def inner():\n"
      "        return x\n"
      "    return inner\n"
      "\n"
      "class Box(Base):\n"
      "    size = 3\n"
      "\n"
      "    @property\n"
      "    def area(self):\n"
      "        return self.size ** 2\n"
      "\n"
      "    colour = 'red'\n"
      "\n"
      "    async def fill(self):\n"
      "        await self.paint()\n"
      "\n"
      "class Empty:\n"
      "    pass\n"
      "print(first(2), \\\n"
      "      Box())\n";
  // A nested def stays inside its function, a decorator opens the unit of the def below it, and
  // class-level code after a method becomes statements that carry the class's name.
  const std::vector<Shown> expected = {
      {"statements", "", "import os\nLIMIT = (1,\n         2)"},
      {"function", "first", "@cache\ndef first(x):\n    def inner():\n        return x\n    return inner"},
      {"class", "Box", "class Box(Base):\n    size = 3"},
      {"method", "area", "@property\n    def area(self):\n        return self.size ** 2"},
      {"statements", "Box", "colour = 'red'"},
      {"method", "fill", "async def fill(self):\n        await self.paint()"},
      {"class", "Empty", "class Empty:\n    pass"},
      {"statements", "", "print(first(2), \\\n      Box())"},
  };
  EXPECT_EQ(units_of(text), expected);
}

TEST(CodeUnits, EdgeCases) {
  EXPECT_TRUE(units_of("").empty());
  EXPECT_TRUE(units_of("# only a comment\n").empty());
  // A file indented throughout takes its least indentation as the top.
  EXPECT_EQ(units_of("  x = 1\n  def f():\n    pass\n"),
            (std::vector<Shown>{{"statements", "", "x = 1"}, {"function", "f", "def f():\n    pass"}}));
  // A decorator with nothing to decorate is a statement.
  EXPECT_EQ(units_of("@\n"), (std::vector<Shown>{{"statements", "", "@"}}));
}

TEST(CodeUnits, ALongUnitIsCutIntoOverlappingPiecesThatCoverIt) {
  std::string text = "def long():\n";
  for (int i = 0; i < 700; ++i) text += "    x = " + std::to_string(i) + "\n";  // 3 tokens a line
  const auto tokens = lexer::scan(text);
  const std::vector<CodeUnit> units = code_units(text, *tokens);
  const auto count = static_cast<std::uint32_t>(tokens->size());
  // The def line gives 5 tokens (def, long, two brackets, colon) and the 700 assignments 3 each: 5
  // + 2100 = 2105. Line ends and indentation add none.
  ASSERT_EQ(count, 2105u);
  ASSERT_EQ(units.size(), 4u);  // 0, 512, 1024 and the last ending at the end
  for (std::size_t i = 0; i < units.size(); ++i) {
    EXPECT_EQ(units[i].piece, i + 1);
    EXPECT_EQ(units[i].name, "long");
    // The last piece is as long as the others: it is placed by its end, token 2104, and not by
    // another step of 512.
    EXPECT_EQ(units[i].last_token - units[i].first_token + 1, kUnitTokens);
  }
  EXPECT_EQ(units[0].first_token, 0u);
  EXPECT_EQ(units[1].first_token, 512u);
  EXPECT_EQ(units[2].first_token, 1024u);
  EXPECT_EQ(units[3].last_token, count - 1);
}

}  // namespace
}  // namespace tessil::cli
