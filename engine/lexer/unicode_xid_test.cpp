#include "engine/lexer/unicode_xid.h"

#include <gtest/gtest.h>

#include <array>
#include <cctype>

namespace tessil::lexer {
namespace {

TEST(UnicodeXidTest, Version) { EXPECT_EQ(xid_unicode_version(), "17.0.0"); }

TEST(UnicodeXidTest, CodePoints) {
  struct Row {
    char32_t code_point;
    bool start;
    bool cont;
  };
  const std::array<Row, 18> rows = {{
      {U'é', true, true},
      {U'变', true, true},
      {0x323B0, true, true},    // first ideograph of Extension J (17.0)
      {0x33479, true, true},    // its last
      {0x3347A, false, false},  // unassigned after it
      {0x31350, true, true},    // Extension H (15.0)
      {0xFF21, true, true},     // full-width "A"
      {0x0301, false, true},    // combining acute accent
      {0x0660, false, true},    // Arabic-Indic digit zero
      {0x00B7, false, true},    // middle dot
      {0x00A0, false, false},   // no-break space
      {0x20AC, false, false},   // euro sign
      {0xFEFF, false, false},   // byte-order mark
      {0x1F600, false, false},  // emoji
      {0xE0100, false, true},   // variation selector 17
      {0xD800, false, false},   // surrogate
      {0x10FFFF, false, false},
      {0x110000, false, false},
  }};
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << "U+" << static_cast<std::uint32_t>(row.code_point));
    EXPECT_EQ(is_xid_start(row.code_point), row.start);
    EXPECT_EQ(is_xid_continue(row.code_point), row.cont);
  }
}

// The tables hold ASCII too; they must agree with the ASCII rules (which
// add "_" as a start character).
TEST(UnicodeXidTest, AsciiAgreesWithTheGrammar) {
  for (char32_t c = 0; c < 0x80; ++c) {
    SCOPED_TRACE(static_cast<int>(c));
    const bool letter = std::isalpha(static_cast<int>(c)) != 0;
    const bool digit = std::isdigit(static_cast<int>(c)) != 0;
    EXPECT_EQ(is_xid_start(c), letter);
    EXPECT_EQ(is_xid_continue(c), letter || digit || c == U'_');
  }
}

// UAX #31: every start character also continues.
TEST(UnicodeXidTest, StartImpliesContinue) {
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (is_xid_start(c) && !is_xid_continue(c)) FAIL() << std::hex << static_cast<std::uint32_t>(c);
  }
}

}  // namespace
}  // namespace tessil::lexer
