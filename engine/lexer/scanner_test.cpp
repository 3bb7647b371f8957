#include "engine/lexer/scanner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <vector>

#include "engine/lexer/grammar.h"
#include "engine/lexer/keywords.h"
#include "engine/utf8.h"

namespace tessil::lexer {
namespace {

using C = TokenClass;

struct Expected {
  C token_class;
  std::string_view text;
  friend bool operator==(const Expected&, const Expected&) = default;
};

std::ostream& operator<<(std::ostream& os, const Expected& e) {
  return os << token_class_name(e.token_class) << " \"" << e.text << '"';
}

// Checks what every stream must satisfy, then gives class and text per token.
std::vector<Expected> scan_ok(std::string_view source) {
  const auto tokens = scan(source);
  EXPECT_TRUE(tokens.has_value());
  if (!tokens) return {};
  std::vector<Expected> result;
  std::uint32_t previous_end = 0;
  for (const Token& token : *tokens) {
    EXPECT_LE(previous_end, token.start);
    EXPECT_LT(token.start, token.end);
    EXPECT_EQ(token.text.data(), source.data() + token.start) << "tokens borrow the source";
    EXPECT_EQ(token.text.size(), token.end - token.start);
    previous_end = token.end;
    result.push_back({token.token_class, token.text});
  }
  return result;
}

struct Case {
  std::string_view source;
  std::vector<Expected> tokens;
};

void expect_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "source: \"" << c.source << '"');
    EXPECT_EQ(scan_ok(c.source), c.tokens);
  }
}

TEST(ScanTest, LayoutProducesNoTokens) {
  expect_cases({
      {"", {}},
      {" \t\f\r\n\r\n\n\r", {}},
      {"# only a comment", {}},
      {"  # one\r\n# two\r# three\n", {}},
      {"x = 1  # note", {{C::Identifier, "x"}, {C::Operator, "="}, {C::Number, "1"}}},
      {"a#c\rb#d\r\nc", {{C::Identifier, "a"}, {C::Identifier, "b"}, {C::Identifier, "c"}}},
      {"a\vb", {{C::Identifier, "a"}, {C::Other, "\v"}, {C::Identifier, "b"}}},
      {std::string_view("a\0b", 3),
       {{C::Identifier, "a"}, {C::Other, std::string_view("\0", 1)}, {C::Identifier, "b"}}},
      {"x = \\\n  1", {{C::Identifier, "x"}, {C::Operator, "="}, {C::Other, "\\"}, {C::Number, "1"}}},
  });
}

TEST(ScanTest, Strings) {
  expect_cases({
      {"'abc", {{C::String, "'abc"}}},
      {"'ab\ncd'", {{C::String, "'ab"}, {C::Identifier, "cd"}, {C::String, "'"}}},
      {"\"ab\r\n\"", {{C::String, "\"ab"}, {C::String, "\""}}},
      {"'''a\n''b'\n'''", {{C::String, "'''a\n''b'\n'''"}}},
      {"\"\"\"x\"\"\"\"", {{C::String, "\"\"\"x\"\"\""}, {C::String, "\""}}},
      {"'''unterminated\n", {{C::String, "'''unterminated\n"}}},
      {"''", {{C::String, "''"}}},
      {"'' x", {{C::String, "''"}, {C::Identifier, "x"}}},
      {"'a\\'b'", {{C::String, "'a\\'b'"}}},
      {"'a\\\\' b", {{C::String, "'a\\\\'"}, {C::Identifier, "b"}}},
      {"'a\\\nb'", {{C::String, "'a\\\nb'"}}},
      {"'a\\\r\nb'", {{C::String, "'a\\\r\nb'"}}},
      {"'a\\", {{C::String, "'a\\"}}},
      {"'\\€'", {{C::String, "'\\€'"}}},
      {"\"it's\"", {{C::String, "\"it's\""}}},
      {"b'", {{C::String, "b'"}}},
      {"rb'x' Rb'x' bR\"x\" f'{a}' U'x' Fr'x'",
       {{C::String, "rb'x'"},
        {C::String, "Rb'x'"},
        {C::String, "bR\"x\""},
        {C::String, "f'{a}'"},
        {C::String, "U'x'"},
        {C::String, "Fr'x'"}}},
      {"ur'x'", {{C::Identifier, "ur"}, {C::String, "'x'"}}},
      {"bu'x' t'x'", {{C::Identifier, "bu"}, {C::String, "'x'"}, {C::Identifier, "t"}, {C::String, "'x'"}}},
      {"rbx'", {{C::Identifier, "rbx"}, {C::String, "'"}}},
      {"b", {{C::Identifier, "b"}}},
  });
}

TEST(ScanTest, Numbers) {
  expect_cases({
      {"0x", {{C::Number, "0"}, {C::Identifier, "x"}}},
      {"0x_", {{C::Number, "0"}, {C::Identifier, "x_"}}},
      {"0x_1f", {{C::Number, "0x_1f"}}},
      {"0XFF 0o17 0B1_0", {{C::Number, "0XFF"}, {C::Number, "0o17"}, {C::Number, "0B1_0"}}},
      {"0b102", {{C::Number, "0b10"}, {C::Number, "2"}}},
      {"0o8", {{C::Number, "0"}, {C::Identifier, "o8"}}},
      {"0xfj", {{C::Number, "0xf"}, {C::Identifier, "j"}}},
      {"0x1.5", {{C::Number, "0x1"}, {C::Number, ".5"}}},
      {"1__0", {{C::Number, "1"}, {C::Identifier, "__0"}}},
      {"1_", {{C::Number, "1"}, {C::Identifier, "_"}}},
      {"1_000", {{C::Number, "1_000"}}},
      {"1e", {{C::Number, "1"}, {C::Identifier, "e"}}},
      {"1e+", {{C::Number, "1"}, {C::Identifier, "e"}, {C::Operator, "+"}}},
      {"1e_5", {{C::Number, "1"}, {C::Identifier, "e_5"}}},
      {"1e+5", {{C::Number, "1e+5"}}},
      {"1.5e-3j", {{C::Number, "1.5e-3j"}}},
      {"1E5_0J", {{C::Number, "1E5_0J"}}},
      {".5", {{C::Number, ".5"}}},
      {"1.", {{C::Number, "1."}}},
      {"1.e5", {{C::Number, "1.e5"}}},
      {"007", {{C::Number, "007"}}},
      {"1j2", {{C::Number, "1j"}, {C::Number, "2"}}},
      {"1..2", {{C::Number, "1."}, {C::Number, ".2"}}},
      {"1.__class__", {{C::Number, "1."}, {C::Identifier, "__class__"}}},
      {"x.5", {{C::Identifier, "x"}, {C::Number, ".5"}}},
      {"1if x", {{C::Number, "1"}, {C::Keyword, "if"}, {C::Identifier, "x"}}},
  });
}

TEST(ScanTest, NamesOperatorsAndOthers) {
  expect_cases({
      {"If TRUE none True False None",
       {{C::Identifier, "If"},
        {C::Identifier, "TRUE"},
        {C::Identifier, "none"},
        {C::Keyword, "True"},
        {C::Keyword, "False"},
        {C::Keyword, "None"}}},
      {"match x:", {{C::Identifier, "match"}, {C::Identifier, "x"}, {C::Delimiter, ":"}}},
      {"print self _ __init__ a1",
       {{C::Identifier, "print"},
        {C::Identifier, "self"},
        {C::Identifier, "_"},
        {C::Identifier, "__init__"},
        {C::Identifier, "a1"}}},
      {"a->b", {{C::Identifier, "a"}, {C::Operator, "->"}, {C::Identifier, "b"}}},
      {"x:=1", {{C::Identifier, "x"}, {C::Operator, ":="}, {C::Number, "1"}}},
      {"a.b", {{C::Identifier, "a"}, {C::Delimiter, "."}, {C::Identifier, "b"}}},
      {"x..y", {{C::Identifier, "x"}, {C::Delimiter, "."}, {C::Delimiter, "."}, {C::Identifier, "y"}}},
      {"..=", {{C::Delimiter, "."}, {C::Delimiter, "."}, {C::Operator, "="}}},
      {"...5", {{C::Delimiter, "..."}, {C::Number, "5"}}},
      {"! x != y", {{C::Other, "!"}, {C::Identifier, "x"}, {C::Operator, "!="}, {C::Identifier, "y"}}},
      {"$?`", {{C::Other, "$"}, {C::Other, "?"}, {C::Other, "`"}}},
  });
}

TEST(ScanTest, UnicodeCharacters) {
  expect_cases({
      {"é = 变量", {{C::Identifier, "é"}, {C::Operator, "="}, {C::Identifier, "变量"}}},
      {"€", {{C::Other, "€"}}},
      {"a\u00A0b", {{C::Identifier, "a"}, {C::Other, "\u00A0"}, {C::Identifier, "b"}}},
      {"😀x", {{C::Other, "😀"}, {C::Identifier, "x"}}},
      // Ideographs of Extension J, new in Unicode 17.0: first and last.
      {"\U000323B0\U00033479", {{C::Identifier, "\U000323B0\U00033479"}}},
      {"\U0003347A", {{C::Other, "\U0003347A"}}},
      // Full-width "def" and "if": no normalisation, so not keywords.
      {"ｄｅｆ ｉｆ", {{C::Identifier, "ｄｅｆ"}, {C::Identifier, "ｉｆ"}}},
      // A combining mark may continue a name but not begin one.
      {"e\u0301 \u0301e", {{C::Identifier, "e\u0301"}, {C::Other, "\u0301"}, {C::Identifier, "e"}}},
      {"x٠ ٠", {{C::Identifier, "x٠"}, {C::Other, "٠"}}},
      {"\uFEFFx", {{C::Other, "\uFEFF"}, {C::Identifier, "x"}}},
  });
}

TEST(ScanTest, OffsetsAreBytePositions) {
  const std::string_view source = "é=\"€\"\r\n  x";
  const auto tokens = scan(source);
  ASSERT_TRUE(tokens.has_value());
  ASSERT_EQ(tokens->size(), 4u);
  const std::array<std::pair<std::uint32_t, std::uint32_t>, 4> ranges = {{{0, 2}, {2, 3}, {3, 8}, {12, 13}}};
  for (std::size_t i = 0; i < ranges.size(); ++i) {
    EXPECT_EQ((*tokens)[i].start, ranges[i].first) << i;
    EXPECT_EQ((*tokens)[i].end, ranges[i].second) << i;
  }
}

TEST(ScanTest, SizeLimit) {
  const std::string at_limit(kMaxScanBytes, 'a');
  const auto scanned = scan(at_limit);
  ASSERT_TRUE(scanned.has_value());
  ASSERT_EQ(scanned->size(), 1u);
  EXPECT_EQ(scanned->front().end, kMaxScanBytes);

  const std::string over_limit(kMaxScanBytes + 1, ' ');
  const auto refused = scan(over_limit);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().reason, LexError::Reason::SourceTooLarge);
  EXPECT_EQ(refused.error().length, kMaxScanBytes + 1);
  EXPECT_EQ(refused.error().limit, kMaxScanBytes);
}

TEST(ScanTest, OneTokenPerByteAtTheLimit) {
  const std::string commas(kMaxScanBytes, ',');
  const auto tokens = scan(commas);
  ASSERT_TRUE(tokens.has_value());
  EXPECT_EQ(tokens->size(), kMaxScanBytes);
  EXPECT_EQ(tokens->back().start, kMaxScanBytes - 1);
}

// Every byte alone: the class the character tables give it. A lone byte
// from 0x80 up is no UTF-8; callers never pass one, but it still scans, as
// one `Other` byte.
TEST(ScanTest, EveryByteAloneAgainstOracle) {
  constexpr std::string_view kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_";
  constexpr std::string_view kOperators = "%&*+-/<=>@^|~";
  constexpr std::string_view kDelimiters = "()[]{},:.;";
  for (int byte = 0; byte < 0x100; ++byte) {
    const char c = static_cast<char>(byte);
    const std::string source(1, c);
    SCOPED_TRACE(testing::Message() << "byte " << byte);
    const auto tokens = scan_ok(source);
    if (c == ' ' || c == '\t' || c == '\f' || c == '\r' || c == '\n' || c == '#') {
      EXPECT_TRUE(tokens.empty());
      continue;
    }
    ASSERT_EQ(tokens.size(), 1u);
    EXPECT_EQ(tokens[0].text, source);
    C expected = C::Other;
    if (c == '\'' || c == '"')
      expected = C::String;
    else if (c >= '0' && c <= '9')
      expected = C::Number;
    else if (kLetters.find(c) != std::string_view::npos)
      expected = C::Identifier;
    else if (kOperators.find(c) != std::string_view::npos)
      expected = C::Operator;
    else if (kDelimiters.find(c) != std::string_view::npos)
      expected = C::Delimiter;
    EXPECT_EQ(tokens[0].token_class, expected);
  }
}

// Every ASCII byte after a name's first letter: it continues the name only
// when it is a letter, digit or "_".
TEST(ScanTest, EveryAsciiByteAfterALetter) {
  for (int byte = 0; byte < 0x80; ++byte) {
    const char c = static_cast<char>(byte);
    const std::string source = std::string("q") + c;
    SCOPED_TRACE(testing::Message() << "byte " << byte);
    const bool continues = std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
    const auto tokens = scan_ok(source);
    ASSERT_FALSE(tokens.empty());
    EXPECT_EQ(tokens[0].token_class, C::Identifier);
    EXPECT_EQ(tokens[0].text, continues ? source : "q");
  }
}

// Names, blanks, comments and string bodies are measured in blocks of
// bytes: every ASCII byte, at every offset across two blocks, ends (or
// continues) each run exactly where the rules say.
TEST(ScanTest, RunsEndAtTheSameByteAtEveryOffset) {
  const std::string tail(20, 'z');
  for (int byte = 1; byte < 0x80; ++byte) {
    const char b = static_cast<char>(byte);
    const bool name_byte = std::isalnum(byte) != 0 || b == '_';
    const bool blank = b == ' ' || b == '\t' || b == '\f';
    const bool line_break = b == '\r' || b == '\n';
    for (std::size_t k = 1; k <= 40; ++k) {
      SCOPED_TRACE(testing::Message() << "byte " << byte << " after " << k);
      const std::string name = std::string(k, 'a') + b + tail;
      EXPECT_EQ(scan_ok(name)[0],
                (Expected{C::Identifier, std::string_view(name).substr(0, name_byte ? name.size() : k)}));

      if (!blank && !line_break && b != '#' && b != '\'' && b != '"' && b != '\\') {
        const std::string spaced = "x" + std::string(k, ' ') + b + tail;
        EXPECT_EQ(scan_ok(spaced).at(1).text.data(), spaced.data() + 1 + k);
      }

      const std::string comment = "#" + std::string(k, 'c') + b + tail + "\nq";
      const auto after_comment = scan_ok(comment);
      ASSERT_FALSE(after_comment.empty());
      EXPECT_EQ(after_comment[0].text.data(),
                line_break ? comment.data() + k + 2 : comment.data() + comment.size() - 1);

      for (const std::string_view quote : {"'", "'''", "\"", "\"\"\""}) {
        const std::string text = std::string(quote) + std::string(k, 's') + b + tail + std::string(quote);
        const std::size_t body = quote.size() + k;  // where `b` sits
        std::size_t end = text.size();
        if (quote.size() == 1 && b == quote[0]) end = body + 1;
        if (quote.size() == 1 && line_break) end = body;
        EXPECT_EQ(scan_ok(text)[0], (Expected{C::String, std::string_view(text).substr(0, end)}));
      }
    }
  }
  // Non-ASCII characters inside a name: a letter continues it, a symbol ends it.
  for (std::size_t k = 1; k <= 40; ++k) {
    const std::string letter = std::string(k, 'a') + "\u00e9" + tail;
    const std::string symbol = std::string(k, 'a') + "\u20ac" + tail;
    EXPECT_EQ(scan_ok(letter)[0].text, letter);
    EXPECT_EQ(scan_ok(symbol)[0].text, std::string_view(symbol).substr(0, k));
  }
}

// Names are told from keywords in place, with one wide load where the
// source goes on far enough: every keyword and every one-byte change of it,
// followed by nothing, by a little or by a lot of source, is a keyword
// exactly when the grammar says so.
TEST(ScanTest, KeywordsInPlaceAtEveryDistanceFromTheEnd) {
  std::vector<std::string> names;
  for (const std::string_view keyword : keywords::kKeywords) {
    names.emplace_back(keyword);
    names.push_back(std::string(keyword) + "s");
    names.push_back(std::string(keyword) + "_" + std::string(keyword));
    names.emplace_back(keyword.substr(0, keyword.size() - 1));
    for (std::size_t at = 0; at < keyword.size(); ++at) {
      for (const char c : std::string_view("AZaz09_q")) {
        std::string changed(keyword);
        changed[at] = c;
        names.push_back(changed);
      }
    }
  }
  for (const std::string& name : names) {
    if (!std::isalpha(static_cast<unsigned char>(name[0])) && name[0] != '_') continue;  // not a name
    const C expected = is_keyword(name) ? C::Keyword : C::Identifier;
    for (std::size_t after = 0; after <= 10; ++after) {
      const std::string source = name + std::string(after, ' ');
      SCOPED_TRACE(testing::PrintToString(source));
      ASSERT_EQ(scan_ok(source), (std::vector<Expected>{{expected, name}}));
      ASSERT_EQ(scan_ok(source + "(")[0], (Expected{expected, name}));
    }
  }
}

// All texts of up to three operator and delimiter characters against a
// greedy longest match over the grammar's own lists.
TEST(ScanTest, OperatorTextsAgainstLongestMatchOracle) {
  constexpr std::array<std::string_view, 36> kOperators = {
      "%",  "&",  "*",  "+",  "-",  "/",  "<",  "=",  ">",  "@",  "^",  "|",  "~",  "**", "//",  "<<",  ">>",  "->",
      "!=", "%=", "&=", "*=", "+=", "-=", "/=", ":=", "<=", "==", ">=", "@=", "^=", "|=", "**=", "//=", "<<=", ">>="};
  constexpr std::array<std::string_view, 11> kDelimiters = {"(", ")", "[", "]", "{", "}", ",", ":", ".", ";", "..."};
  constexpr std::string_view kAlphabet = "!%&*+-/<=>@^|~()[]{},:.;";

  const auto oracle = [&](std::string_view text) {
    std::vector<Expected> result;
    while (!text.empty()) {
      Expected best{C::Other, text.substr(0, 1)};
      for (const std::string_view op : kOperators) {
        if (text.starts_with(op) && (best.token_class == C::Other || op.size() > best.text.size()))
          best = {C::Operator, op};
      }
      for (const std::string_view delimiter : kDelimiters) {
        if (text.starts_with(delimiter) && (best.token_class == C::Other || delimiter.size() > best.text.size())) {
          best = {C::Delimiter, delimiter};
        }
      }
      result.push_back(best);
      text.remove_prefix(best.text.size());
    }
    return result;
  };

  std::string text;
  for (const char a : kAlphabet) {
    for (const char b : kAlphabet) {
      for (const char c : kAlphabet) {
        for (const std::size_t length : {std::size_t{1}, std::size_t{2}, std::size_t{3}}) {
          text = std::string{a, b, c}.substr(0, length);
          SCOPED_TRACE(text);
          ASSERT_EQ(scan_ok(text), oracle(text));
        }
      }
    }
  }
}

// Random sources built from the pieces the rules turn on: every token is
// whole UTF-8 characters, only strings hold line breaks, and everything
// between tokens is white space, line breaks and comments.
TEST(ScanTest, RandomSourcesKeepTheStreamInvariants) {
  constexpr std::array<std::string_view, 32> kPieces = {
      "'", "\"", "'''", "\\", "\r", "\n", "\r\n", " ", "\t", "#", "0", "1", "_",  ".",      "e",          "x",
      "j", "b",  "r",   "f",  "+",  "-",  "=",    "*", "!",  ":", "é", "€", "变", "\u0301", "\U000323B0", "\v"};
  std::mt19937 random(20261129);
  std::uniform_int_distribution<std::size_t> piece(0, kPieces.size() - 1);
  std::uniform_int_distribution<int> length(0, 16);
  for (int round = 0; round < 20000; ++round) {
    std::string source;
    for (int i = length(random); i > 0; --i) source += kPieces[piece(random)];
    SCOPED_TRACE(testing::PrintToString(source));
    const auto tokens = scan(source);
    ASSERT_TRUE(tokens.has_value());

    const auto expect_layout = [&](std::size_t from, std::size_t to) {
      for (std::size_t i = from; i < to;) {
        if (source[i] == '#') {
          const std::size_t line_end = std::min(source.find_first_of("\r\n", i), source.size());
          ASSERT_LE(line_end, to) << "a comment ran into a token at " << i;
          i = line_end;
        } else {
          ASSERT_NE(std::string_view(" \t\f\r\n").find(source[i]), std::string_view::npos) << "byte " << i;
          ++i;
        }
      }
    };
    std::size_t previous_end = 0;
    for (const Token& token : *tokens) {
      ASSERT_LE(previous_end, token.start);
      ASSERT_FALSE(check_utf8(token.text).has_value());
      if (token.token_class != C::String) {
        ASSERT_EQ(token.text.find_first_of("\r\n"), std::string_view::npos);
      }
      expect_layout(previous_end, token.start);
      previous_end = token.end;
    }
    expect_layout(previous_end, source.size());
  }
}

}  // namespace
}  // namespace tessil::lexer
