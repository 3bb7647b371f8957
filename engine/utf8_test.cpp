#include "engine/utf8.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>

namespace tessil {
namespace {

using Kind = Utf8Error::Kind;

TEST(Utf8Test, FaultsAndTheirPlace) {
  struct Row {
    std::string_view name;
    std::string_view text;
    std::optional<Utf8Error> fault;
  };
  const std::array<Row, 20> rows = {{
      {"empty", "", std::nullopt},
      {"ascii with nul", std::string_view("a\0b", 3), std::nullopt},
      {"two to four bytes", "é€😀", std::nullopt},
      {"largest scalar", "\xF4\x8F\xBF\xBF", std::nullopt},
      {"before surrogates", "\xED\x9F\xBF", std::nullopt},
      {"lone continuation", "ab\x80", Utf8Error{Kind::InvalidSequence, 2, 1}},
      {"overlong two bytes", "\xC0\x80", Utf8Error{Kind::InvalidSequence, 0, 1}},
      {"overlong C1", "\xC1\xBF", Utf8Error{Kind::InvalidSequence, 0, 1}},
      {"overlong three bytes", "\xE0\x80\x80", Utf8Error{Kind::InvalidSequence, 0, 1}},
      {"overlong four bytes", "\xF0\x8F\xBF\xBF", Utf8Error{Kind::InvalidSequence, 0, 1}},
      {"surrogate", "x\xED\xA0\x80", Utf8Error{Kind::InvalidSequence, 1, 1}},
      {"past U+10FFFF", "\xF4\x90\x80\x80", Utf8Error{Kind::InvalidSequence, 0, 1}},
      {"F5 lead", "\xF5\x80\x80\x80", Utf8Error{Kind::InvalidSequence, 0, 1}},
      {"FF", "\xFF", Utf8Error{Kind::InvalidSequence, 0, 1}},
      {"missing second byte", "\xE2(\xA1", Utf8Error{Kind::InvalidSequence, 0, 1}},
      {"missing third byte", "\xE2\x82(", Utf8Error{Kind::InvalidSequence, 0, 2}},
      {"missing fourth byte", "\xF0\x9F\x98 ", Utf8Error{Kind::InvalidSequence, 0, 3}},
      {"ends after lead", "ok\xC3", Utf8Error{Kind::Truncated, 2, 1}},
      {"ends inside four bytes", "\xF0\x9F\x98", Utf8Error{Kind::Truncated, 0, 3}},
      {"first fault wins", "é\x80\xFF", Utf8Error{Kind::InvalidSequence, 2, 1}},
  }};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(check_utf8(row.text), row.fault);
    // ASCII is skipped in blocks: after an ASCII run of any length, the same
    // fault is found, that many bytes later.
    for (std::size_t run = 1; run <= 40; ++run) {
      SCOPED_TRACE(run);
      std::optional<Utf8Error> shifted = row.fault;
      if (shifted) shifted->valid_prefix += run;
      EXPECT_EQ(check_utf8(std::string(run, 'a') + std::string(row.text)), shifted);
    }
  }
}

std::string encode(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

// Every code point round-trips; exactly the surrogates are refused.
TEST(Utf8Test, EveryCodePoint) {
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    const std::string bytes = encode(c);
    const bool surrogate = c >= 0xD800 && c <= 0xDFFF;
    const std::size_t length = utf8_char_length(bytes);
    if (surrogate != !!check_utf8(bytes) || (!surrogate && length != bytes.size()) ||
        (!surrogate && decode_utf8_char(bytes, length) != c)) {
      FAIL() << std::hex << "U+" << static_cast<std::uint32_t>(c);
    }
  }
}

TEST(Utf8Test, CharLength) {
  EXPECT_EQ(utf8_char_length(""), 0u);
  EXPECT_EQ(utf8_char_length("ab"), 1u);
  EXPECT_EQ(utf8_char_length("€x"), 3u);
  EXPECT_EQ(utf8_char_length("\xE2\x82"), 0u);
  EXPECT_EQ(utf8_char_length("\x80"), 0u);
}

// One U+FFFD per maximal ill-formed subpart, as a decoder shows the text.
TEST(Utf8Test, ReplacementCharacters) {
  const std::string_view replacement = "\xEF\xBF\xBD";
  const std::pair<std::string_view, std::string> cases[] = {
      {"", ""},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"a\xC3", "a" + std::string(replacement)},
      {"\xE2\x82x", std::string(replacement) + "x"},                      // a truncated sequence: one
      {"\xC0\x80", std::string(replacement) + std::string(replacement)},  // overlong: each byte
      {"\xED\xA0\x80!", std::string(replacement) + std::string(replacement) + std::string(replacement) + "!"},
  };
  for (const auto& [text, shown] : cases) EXPECT_EQ(with_replacement_characters(text), shown) << text;
}

}  // namespace
}  // namespace tessil
