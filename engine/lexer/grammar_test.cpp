#include "engine/lexer/grammar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

namespace tessil::lexer {
namespace {

TEST(GrammarTest, LexicalSpecId) {
  EXPECT_EQ(kLexicalSpecId, "tessil-lexical-2026-11-29");
  EXPECT_EQ(kLexicalSpecId.size(), 25u);
}

TEST(GrammarTest, KeywordsAreExactlyThe35) {
  constexpr std::array<std::string_view, 35> kKeywords = {
      "False", "None",     "True",  "and",    "as",   "assert", "async",  "await",    "break",
      "class", "continue", "def",   "del",    "elif", "else",   "except", "finally",  "for",
      "from",  "global",   "if",    "import", "in",   "is",     "lambda", "nonlocal", "not",
      "or",    "pass",     "raise", "return", "try",  "while",  "with",   "yield"};
  for (const std::string_view keyword : kKeywords) {
    SCOPED_TRACE(keyword);
    EXPECT_TRUE(is_keyword(keyword));
    // Every one-byte change of length or case misses.
    EXPECT_FALSE(is_keyword(keyword.substr(0, keyword.size() - 1)));
    EXPECT_FALSE(is_keyword(std::string(keyword) + "s"));
    std::string flipped(keyword);
    flipped[0] = static_cast<char>(flipped[0] ^ 0x20);
    EXPECT_FALSE(is_keyword(flipped));
    // Every other byte at every position: the test reads every byte.
    for (std::size_t at = 0; at < keyword.size(); ++at) {
      for (int byte = 0; byte < 0x100; ++byte) {
        std::string changed(keyword);
        changed[at] = static_cast<char>(byte);
        if (changed == keyword) continue;
        ASSERT_FALSE(is_keyword(changed) && std::ranges::find(kKeywords, changed) == kKeywords.end())
            << changed << " at " << at;
      }
    }
  }
  for (const std::string_view name :
       {"", "If", "TRUE", "none", "match", "case", "type", "_", "print", "self", "Async", "exec", "zz", "A"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(is_keyword(name));
  }
}

TEST(GrammarTest, MatchOperator) {
  struct Row {
    std::string_view rest;
    std::optional<std::size_t> length;
  };
  const std::array<Row, 22> rows = {{
      {"**=", 3},
      {"***", 2},
      {"//=x", 3},
      {"<<=", 3},
      {">>=", 3},
      {">>", 2},
      {"<>", std::nullopt},
      {"=>", std::nullopt},
      {"==", 2},
      {"->", 2},
      {"-=", 2},
      {":=", 2},
      {"!=", 2},
      {"!", std::nullopt},
      {"...", 3},
      {"..", std::nullopt},
      {"..=", std::nullopt},
      {"~=", std::nullopt},
      {"*", std::nullopt},
      {"", std::nullopt},
      {"<=€", 2},
      {"€=", std::nullopt},
  }};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.rest);
    EXPECT_EQ(match_operator(row.rest), row.length);
  }
}

TEST(GrammarTest, SingleOperatorsAndDelimitersOverEveryByte) {
  constexpr std::string_view kOperators = "%&*+-/<=>@^|~";
  constexpr std::string_view kDelimiters = "()[]{},:.;";
  for (int byte = 0; byte < 256; ++byte) {
    const char c = static_cast<char>(byte);
    SCOPED_TRACE(byte);
    EXPECT_EQ(is_single_operator(c), byte < 0x80 && kOperators.find(c) != std::string_view::npos);
    EXPECT_EQ(is_single_delimiter(c), byte < 0x80 && kDelimiters.find(c) != std::string_view::npos);
  }
}

TEST(GrammarTest, CanonicalKeyAndClassName) {
  struct Row {
    TokenClass token_class;
    std::string_view text;
    std::string_view key;
    std::string_view name;
  };
  const std::array<Row, 7> rows = {{
      {TokenClass::Keyword, "def", "def", "Keyword"},
      {TokenClass::Identifier, "spam", "IDENT", "Identifier"},
      {TokenClass::Number, "0x1f", "NUMBER", "Number"},
      {TokenClass::String, "'s'", "STRING", "String"},
      {TokenClass::Operator, "**=", "**=", "Operator"},
      {TokenClass::Delimiter, "...", "...", "Delimiter"},
      {TokenClass::Other, "€", "€", "Other"},
  }};
  static_assert(rows.size() == kTokenClassCount);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Token token{row.text, 0, static_cast<std::uint32_t>(row.text.size()), row.token_class};
    EXPECT_EQ(canonical_key(token), row.key);
    EXPECT_EQ(token_class_name(row.token_class), row.name);
  }
}

}  // namespace
}  // namespace tessil::lexer
