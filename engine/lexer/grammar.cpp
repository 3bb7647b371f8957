#include "engine/lexer/grammar.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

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

// Keywords by a perfect hash. A name of 2 to 8 bytes (every keyword's
// length) is read as one word of four two-byte loads at offsets fixed by its
// length, which together cover all of its bytes: the word and the length
// name the text exactly, and no branch depends on the bytes. The word's hash
// picks the one slot where that keyword would be.
constexpr std::size_t kShortestKeyword = 2;
constexpr std::size_t kLongestKeyword = 8;
static_assert(std::ranges::all_of(kKeywords, [](std::string_view k) {
  return k.size() >= kShortestKeyword && k.size() <= kLongestKeyword;
}));

// Two little-endian bytes of `text` from `at` (one load on x86-64).
constexpr std::uint64_t load_le16(std::string_view text, std::size_t at) noexcept {
  if
    !consteval {
      std::uint16_t pair = 0;
      std::memcpy(&pair, text.data() + at, sizeof pair);
      if constexpr (std::endian::native == std::endian::little) return pair;
    }
  return std::uint64_t{static_cast<unsigned char>(text[at])} | std::uint64_t{static_cast<unsigned char>(text[at + 1])}
                                                                   << 8;
}

// Loads at 0, (n - 2) / 3, 2 (n - 2) / 3 and n - 2: for every n from 2 to 8
// they leave no byte out. The offsets come from a table by length.
struct WordOffsets {
  std::uint8_t second = 0;
  std::uint8_t third = 0;
  std::uint8_t last = 0;
};
constexpr std::array<WordOffsets, kLongestKeyword + 1> kWordOffsets = [] {
  std::array<WordOffsets, kLongestKeyword + 1> offsets{};
  for (std::size_t n = kShortestKeyword; n <= kLongestKeyword; ++n) {
    const std::size_t last = n - 2;
    offsets[n] = {static_cast<std::uint8_t>(last / 3), static_cast<std::uint8_t>(2 * last / 3),
                  static_cast<std::uint8_t>(last)};
  }
  return offsets;
}();

constexpr std::uint64_t name_word(std::string_view name) noexcept {
  const WordOffsets at = kWordOffsets[name.size()];
  return load_le16(name, 0) | load_le16(name, at.second) << 16 | load_le16(name, at.third) << 32 |
         load_le16(name, at.last) << 48;
}

// A multiplier under which the 35 keywords' words take 35 different slots of
// 64 (found by trying; the static_assert below keeps it honest).
constexpr std::uint64_t kKeywordHash = 0x4aa60973dbdb541f;
constexpr std::size_t kKeywordSlotBits = 6;
constexpr std::size_t keyword_slot(std::uint64_t word) noexcept {
  return (word * kKeywordHash) >> (64 - kKeywordSlotBits);
}

struct KeywordSlot {
  std::uint64_t word = 0;
  std::size_t length = 0;  // 0: no keyword here
};
constexpr std::array<KeywordSlot, std::size_t{1} << kKeywordSlotBits> kKeywordSlots = [] {
  std::array<KeywordSlot, std::size_t{1} << kKeywordSlotBits> slots{};
  for (const std::string_view keyword : kKeywords) {
    KeywordSlot& slot = slots[keyword_slot(name_word(keyword))];
    slot = {.word = name_word(keyword), .length = keyword.size()};
  }
  return slots;
}();
static_assert(static_cast<std::size_t>(std::ranges::count_if(kKeywordSlots,
                                                             [](const KeywordSlot& s) { return s.length != 0; })) ==
                  kKeywords.size(),
              "two keywords share a slot: choose another kKeywordHash");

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
  if (name.size() < kShortestKeyword || name.size() > kLongestKeyword) return false;
  const std::uint64_t word = name_word(name);
  const KeywordSlot& slot = kKeywordSlots[keyword_slot(word)];
  return (slot.length == name.size()) & (slot.word == word);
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
