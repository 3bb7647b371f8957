#include "engine/hex.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

namespace tessil {
namespace {

TEST(Hex, EncodesHighNibbleFirstInLowerCase) {
  const std::array<std::uint8_t, 4> bytes = {0x00, 0x0F, 0xA5, 0xFF};
  EXPECT_EQ(to_hex(bytes), "000fa5ff");
  std::string out = "x";
  append_hex(out, std::string_view("\x01\xfe", 2));
  EXPECT_EQ(out, "x01fe");
}

TEST(Hex, DecodesExactlyTwoDigitsPerByteOfTheLettersAllowed) {
  struct Row {
    const char* text;
    HexLetters letters;
    bool decodes;
  };
  const Row rows[] = {
      {"00ffa5", HexLetters::LowerCase, true},   {"00FFA5", HexLetters::LowerCase, false},
      {"00FFa5", HexLetters::EitherCase, true},  {"00ffa", HexLetters::EitherCase, false},
      {"00ffa5e", HexLetters::LowerCase, false}, {"00fg a5", HexLetters::EitherCase, false},
      {"0x0ffa", HexLetters::EitherCase, false}, {"00ff a", HexLetters::LowerCase, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    std::array<std::uint8_t, 3> out{};
    EXPECT_EQ(decode_hex(row.text, out, row.letters), row.decodes);
    if (row.decodes) {
      EXPECT_EQ(out, (std::array<std::uint8_t, 3>{0x00, 0xFF, 0xA5}));
    }
  }
}

}  // namespace
}  // namespace tessil
