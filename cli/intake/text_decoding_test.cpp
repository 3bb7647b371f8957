/*
 * Tests the choice of encoding and the conversion through the public functions, with tables of raw
 * bytes and what should come of them. The declaration is tested by itself first, then successful
 * decoding, then each kind of error with its full message. The conversions go through the system's
 * iconv, so the tests need its converters for the encodings named here.
 */
#include "cli/intake/text_decoding.h"

#include <gtest/gtest.h>

namespace tessil::cli {
namespace {

TEST(CodingDeclaration, ReadsTheFirstTwoLinesAsPythonDoes) {
  struct Row {
    std::string_view bytes;
    std::optional<std::string> declared;
  };
  const Row rows[] = {
      {"# -*- coding: latin-1 -*-\nx = 1\n", "latin-1"},
      {"#!/usr/bin/env python\n# vim: set fileencoding=cp1252 :\n", "cp1252"},
      {"\n# coding=utf-8\n", "utf-8"},
      {"x = 1\n# coding: latin-1\n", std::nullopt},  // line 1 is code: line 2 is not read
      {"# a comment\n\n# coding: latin-1\n", std::nullopt},
      {"s = '# coding: latin-1'\n", std::nullopt},
      {"\xEF\xBB\xBF# coding: utf-8\n", "utf-8"},
      {"# coding:\n", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.bytes);
    EXPECT_EQ(coding_declaration(row.bytes), row.declared);
  }
}

TEST(DecodeSource, KeepsUtf8AndConvertsWhatIsDeclaredOrFallsBack) {
  struct Row {
    std::string_view bytes;
    std::string_view text;
    std::optional<std::string> from;
  };
  // Bytes 0x93 and 0x94 are curly quotes in Windows-1252 and not valid UTF-8 here, so the fallback
  // is used. The latin-1 row reports the normalised name, not the one written in the file.
  const Row rows[] = {
      {"caf\xC3\xA9 = 1\n", "caf\xC3\xA9 = 1\n", std::nullopt},
      {"\xEF\xBB\xBFx = 1\n", "\xEF\xBB\xBFx = 1\n", std::nullopt},  // the mark stays, as the window keeps it
      {"s = '\x93quoted\x94'\n", "s = '\xE2\x80\x9Cquoted\xE2\x80\x9D'\n", "windows-1252"},
      {"# coding: latin-1\ns = '\xE9'\n", "# coding: latin-1\ns = '\xC3\xA9'\n", "iso-8859-1"},
      {"# coding: cp1252\nx = 1\n", "# coding: cp1252\nx = 1\n", std::nullopt},  // ASCII: nothing changed
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.bytes);
    const auto decoded = decode_source(row.bytes, kDefaultFallbackEncoding);
    ASSERT_TRUE(decoded.has_value()) << decoded.error().message(row.bytes);
    EXPECT_EQ(decoded->text, row.text);
    EXPECT_EQ(decoded->decoded_from, row.from);
  }
  // 0xA4 is the euro sign in ISO-8859-15 but the currency sign in ISO-8859-1. Were the two names
  // folded together, the text would hold C2 A4 instead of E2 82 AC.
  const auto latin9 = decode_source("s = '\xA4'\n", "iso-8859-15");
  ASSERT_TRUE(latin9.has_value());
  EXPECT_EQ(latin9->text, "s = '\xE2\x82\xAC'\n");
}

TEST(DecodeSource, SaysWhyBytesAreNoText) {
  struct Row {
    std::string_view bytes;
    DecodeError::Kind kind;
    std::string_view message;
  };
  // Offsets count from the start of the file, not of the line: "# coding: utf-8" and its break
  // take 16 bytes and "x = '" five more, so 0xE9 is at 21. The mark conflict names iso-8859-1, the
  // normalised form of latin-1.
  const Row rows[] = {
      {"# coding: klingon\n", DecodeError::Kind::UnknownEncoding,
       "declares the encoding 'klingon', which is not known here"},
      {"\xEF\xBB\xBF# coding: latin-1\n", DecodeError::Kind::BomConflict,
       "begins with a UTF-8 byte-order mark but declares 'iso-8859-1'"},
      {"# coding: utf-8\nx = '\xE9'\n", DecodeError::Kind::InvalidBytes,
       "declares 'utf-8' but is not text in it (byte 0xE9 at offset 21)"},
      // 0x81 is one of the five bytes Windows-1252 leaves undefined.
      {"x = '\x81'\n", DecodeError::Kind::NeitherEncoding, "not UTF-8, nor windows-1252 (byte 0x81 at offset 5)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.bytes);
    const auto decoded = decode_source(row.bytes, kDefaultFallbackEncoding);
    ASSERT_FALSE(decoded.has_value());
    EXPECT_EQ(decoded.error().kind, row.kind);
    EXPECT_EQ(decoded.error().message(row.bytes), row.message);
  }
}

TEST(DecodeSource, KnowsWhichEncodingsTheLibraryHas) {
  EXPECT_TRUE(encoding_available("windows-1252"));
  // Python's spelling with '_', which python_name turns into iso-8859-1 before iconv sees it.
  EXPECT_TRUE(encoding_available("latin_1"));
  // Reaches iconv as "shift-jis", lowered and with '-' for '_'.
  EXPECT_TRUE(encoding_available("Shift_JIS"));
  EXPECT_FALSE(encoding_available("no-such-encoding"));
}

}  // namespace
}  // namespace tessil::cli
