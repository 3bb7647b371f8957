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

// Keywords by a perfect hash. Every keyword has 2 to 8 bytes, so a name is
// read as one little-endian word of its bytes (zero above them), which with
// the length names the text exactly; the word's hash picks the one slot
// where that keyword would be, and one comparison decides.
inline constexpr std::size_t kShortestKeyword = 2;
inline constexpr std::size_t kLongestKeyword = 8;
static_assert(std::ranges::all_of(kKeywords, [](std::string_view k) {
  return k.size() >= kShortestKeyword && k.size() <= kLongestKeyword;
}));

// The first min(size, 8) bytes of `name` as a word, byte i at bits 8i.
constexpr std::uint64_t name_word(std::string_view name) noexcept {
  std::uint64_t word = 0;
  for (std::size_t i = 0; i < name.size() && i < kLongestKeyword; ++i) {
    word |= std::uint64_t{static_cast<unsigned char>(name[i])} << (8 * i);
  }
  return word;
}

// A multiplier under which the 35 keywords' words take 35 different slots of
// 64 (found by trying; the static_assert below keeps it honest).
inline constexpr std::uint64_t kKeywordHash = 0x6d62d38abccc2513;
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
    slots[keyword_slot(name_word(keyword))] = {.word = name_word(keyword), .length = keyword.size()};
  }
  return slots;
}();
static_assert(static_cast<std::size_t>(std::ranges::count_if(kKeywordSlots,
                                                             [](const KeywordSlot& s) { return s.length != 0; })) ==
                  kKeywords.size(),
              "two keywords share a slot: choose another kKeywordHash");

constexpr bool is_keyword_word(std::uint64_t word, std::size_t length) noexcept {
  const KeywordSlot& slot = kKeywordSlots[keyword_slot(word)];
  return (slot.length == length) & (slot.word == word);
}

// True when `name` is exactly one of the 35 keywords (case-sensitive).
constexpr bool is_keyword(std::string_view name) noexcept {
  if (name.size() < kShortestKeyword || name.size() > kLongestKeyword) return false;
  return is_keyword_word(name_word(name), name.size());
}

// Masks of a word's low n bytes, n = 0..8; none for a name longer than that.
inline constexpr std::array<std::uint64_t, kLongestKeyword + 2> kLowBytes = [] {
  std::array<std::uint64_t, kLongestKeyword + 2> masks{};
  for (std::size_t n = 1; n <= kLongestKeyword; ++n) masks[n] = masks[n - 1] << 8 | 0xFF;
  return masks;
}();

// The same for the name of `length` bytes at `start` of `text`, with one
// eight-byte load where eight bytes are there to read (a name longer than
// a keyword gives the word 0, which no keyword has): no branch on the name.
inline bool is_keyword_at(std::string_view text, std::size_t start, std::size_t length) noexcept {
  if (start + 8 > text.size()) return is_keyword(text.substr(start, length));
  std::uint64_t word = 0;
  std::memcpy(&word, text.data() + start, sizeof word);
  if constexpr (std::endian::native != std::endian::little) word = std::byteswap(word);
  return is_keyword_word(word & kLowBytes[std::min(length, kLongestKeyword + 1)], length);
}

}  // namespace tessil::lexer::keywords
