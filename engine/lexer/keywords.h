// The 35 keywords of the lexical grammar and the perfect hash they are
// found by: inline, since the scanner asks it about every name.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

namespace tessil::lexer::keywords {

// In byte order.
inline constexpr std::array<std::string_view, 35> kKeywords = {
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
inline constexpr std::size_t kShortestKeyword = 2;
inline constexpr std::size_t kLongestKeyword = 8;
static_assert(std::ranges::all_of(kKeywords, [](std::string_view k) {
  return k.size() >= kShortestKeyword && k.size() <= kLongestKeyword;
}));

// Two little-endian bytes of `text` from `at` (one load on x86-64).
constexpr std::uint64_t load_le16(std::string_view text, std::size_t at) noexcept {
  if (!std::is_constant_evaluated() && std::endian::native == std::endian::little) {
    std::uint16_t pair = 0;
    std::memcpy(&pair, text.data() + at, sizeof pair);
    return pair;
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
inline constexpr std::array<WordOffsets, kLongestKeyword + 1> kWordOffsets = [] {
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
inline constexpr std::uint64_t kKeywordHash = 0x4aa60973dbdb541f;
inline constexpr std::size_t kKeywordSlotBits = 6;
constexpr std::size_t keyword_slot(std::uint64_t word) noexcept {
  return (word * kKeywordHash) >> (64 - kKeywordSlotBits);
}

struct KeywordSlot {
  std::uint64_t word = 0;
  std::size_t length = 0;  // 0: no keyword here
};
inline constexpr std::array<KeywordSlot, std::size_t{1} << kKeywordSlotBits> kKeywordSlots = [] {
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

// True when `name` is exactly one of the 35 keywords (case-sensitive).
constexpr bool is_keyword(std::string_view name) noexcept {
  if (name.size() < kShortestKeyword || name.size() > kLongestKeyword) return false;
  const std::uint64_t word = name_word(name);
  const KeywordSlot& slot = kKeywordSlots[keyword_slot(word)];
  return (slot.length == name.size()) & (slot.word == word);
}

}  // namespace tessil::lexer::keywords
