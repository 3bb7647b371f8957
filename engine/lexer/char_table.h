// The ASCII character classes of the lexical grammar, as one table of flags
// indexed by byte. Bytes 0x80..0xFF carry no flag: non-ASCII characters are
// classified by their Unicode properties instead.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace tessil::lexer::chars {

enum Flag : std::uint16_t {
  kLineBreak = 1u << 0,        // carriage return, line feed
  kSpace = 1u << 1,            // space, tab, form feed
  kCommentStart = 1u << 2,     // "#"
  kQuote = 1u << 3,            // "'" and the double quote
  kDigit = 1u << 4,            // "0".."9"
  kHexDigit = 1u << 5,         // "0".."9", "a".."f", "A".."F"
  kIdentStart = 1u << 6,       // "_", ASCII letters
  kIdentContinue = 1u << 7,    // "_", ASCII letters and digits
  kSingleOperator = 1u << 8,   // the 13 one-character operators
  kSingleDelimiter = 1u << 9,  // the 10 one-character delimiters
  kPrefixLetter = 1u << 10,    // letters of string prefixes: b f u r, either case
  kStringStop = 1u << 11,      // quotes, backslash, line breaks: where a string's plain run stops
  kLongOpStart = 1u << 12,     // first bytes of the two- and three-character operators and "..."
  kLongOpSecond = 1u << 13,    // their second bytes
};

namespace detail {

constexpr void mark(std::array<std::uint16_t, 256>& table, std::string_view bytes, std::uint16_t flag) {
  for (const char c : bytes) table[static_cast<unsigned char>(c)] |= flag;
}

constexpr std::array<std::uint16_t, 256> build_table() {
  constexpr std::string_view kDigits = "0123456789";
  constexpr std::string_view kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  std::array<std::uint16_t, 256> table{};
  mark(table, "\r\n", kLineBreak);
  mark(table, " \t\f", kSpace);
  mark(table, "#", kCommentStart);
  mark(table, "'\"", kQuote);
  mark(table, kDigits, kDigit);
  mark(table, kDigits, kHexDigit);
  mark(table, "abcdefABCDEF", kHexDigit);
  mark(table, kLetters, kIdentStart);
  mark(table, "_", kIdentStart);
  mark(table, kLetters, kIdentContinue);
  mark(table, kDigits, kIdentContinue);
  mark(table, "_", kIdentContinue);
  mark(table, "%&*+-/<=>@^|~", kSingleOperator);
  mark(table, "()[]{},:.;", kSingleDelimiter);
  mark(table, "bBfFuUrR", kPrefixLetter);
  mark(table, "'\"\\\r\n", kStringStop);
  mark(table, "!%&*+-/:<=>@^|.", kLongOpStart);
  mark(table, "*/<>.=", kLongOpSecond);
  return table;
}

}  // namespace detail

inline constexpr std::array<std::uint16_t, 256> kTable = detail::build_table();

[[nodiscard]] constexpr bool has(char c, std::uint16_t flags) noexcept {
  return (kTable[static_cast<unsigned char>(c)] & flags) != 0;
}

[[nodiscard]] constexpr bool is_ascii(char c) noexcept { return static_cast<unsigned char>(c) < 0x80; }

}  // namespace tessil::lexer::chars
