#include "engine/lexer/grammar.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "engine/lexer/char_table.h"

namespace tessil::lexer {
namespace {

// In byte order.
constexpr std::array<std::string_view, 35> kKeywords = {
    "False", "None",     "True",  "and",    "as",   "assert", "async",  "await",    "break",
    "class", "continue", "def",   "del",    "elif", "else",   "except", "finally",  "for",
    "from",  "global",   "if",    "import", "in",   "is",     "lambda", "nonlocal", "not",
    "or",    "pass",     "raise", "return", "try",  "while",  "with",   "yield",
};
static_assert(std::ranges::is_sorted(kKeywords));
static_assert(std::ranges::adjacent_find(kKeywords) == kKeywords.end());

// A keyword's bytes as one little-endian word: every keyword fits in
// eight bytes, so a name is compared with a keyword in one step.
constexpr std::size_t kShortestKeyword = 2;
constexpr std::size_t kLongestKeyword = 8;
constexpr std::uint64_t packed(std::string_view text) noexcept {
  std::uint64_t word = 0;
  for (std::size_t i = 0; i < text.size(); ++i) word |= std::uint64_t{static_cast<unsigned char>(text[i])} << (8 * i);
  return word;
}

// The keywords that share a length and a first byte: at most three ("if",
// "in", "is"), so a name is compared with at most three keywords and most
// names with none.
struct KeywordBucket {
  std::array<std::uint64_t, 3> keywords{};
  std::size_t count = 0;
};
using KeywordBuckets = std::array<std::array<KeywordBucket, 128>, kLongestKeyword + 1>;  // [length][first byte]

constexpr KeywordBuckets bucket_keywords() {
  KeywordBuckets buckets{};
  for (const std::string_view keyword : kKeywords) {
    KeywordBucket& bucket = buckets[keyword.size()][static_cast<unsigned char>(keyword[0])];
    bucket.keywords[bucket.count++] = packed(keyword);
  }
  return buckets;
}
constexpr KeywordBuckets kKeywordBuckets = bucket_keywords();
static_assert(std::ranges::all_of(kKeywords, [](std::string_view k) {
  return k.size() >= kShortestKeyword && k.size() <= kLongestKeyword;
}));

// Doubled, these begin "**", "//", "<<" and ">>", which take a third "=".
constexpr bool doubles_to_operator(char c) noexcept { return c == '*' || c == '/' || c == '<' || c == '>'; }

// Followed by "=", these make the two-character comparison and augmented
// assignment operators ("!=", "%=", ..., ":=", "==", ..., "|=").
constexpr bool takes_equals(char c) noexcept {
  constexpr std::string_view kBeforeEquals = "!%&*+-/:<=>@^|";
  return kBeforeEquals.find(c) != std::string_view::npos;
}

}  // namespace

bool is_keyword(std::string_view name) noexcept {
  if (name.size() < kShortestKeyword || name.size() > kLongestKeyword || !chars::is_ascii(name[0])) return false;
  const KeywordBucket& bucket = kKeywordBuckets[name.size()][static_cast<unsigned char>(name[0])];
  if (bucket.count == 0) return false;
  const std::uint64_t word = packed(name);
  for (std::size_t i = 0; i < bucket.count; ++i) {
    if (bucket.keywords[i] == word) return true;
  }
  return false;
}

std::optional<std::size_t> match_operator(std::string_view rest) noexcept {
  if (rest.size() < 2) return std::nullopt;
  const char first = rest[0];
  const char second = rest[1];
  const bool has_third = rest.size() >= 3;
  if (doubles_to_operator(first) && second == first) {
    return has_third && rest[2] == '=' ? 3 : 2;
  }
  if (first == '.' && second == '.') {
    // Two dots alone are two delimiters, not a token.
    if (has_third && rest[2] == '.') return 3;
    return std::nullopt;
  }
  if (first == '-' && second == '>') return 2;
  if (second == '=' && takes_equals(first)) return 2;
  return std::nullopt;
}

bool is_single_operator(char c) noexcept { return chars::has(c, chars::kSingleOperator); }

bool is_single_delimiter(char c) noexcept { return chars::has(c, chars::kSingleDelimiter); }

std::string_view canonical_key(const Token& token) noexcept {
  switch (token.token_class) {
    case TokenClass::Identifier: return "IDENT";
    case TokenClass::Number: return "NUMBER";
    case TokenClass::String: return "STRING";
    case TokenClass::Keyword:
    case TokenClass::Operator:
    case TokenClass::Delimiter:
    case TokenClass::Other: return token.text;
  }
  return token.text;
}

}  // namespace tessil::lexer
