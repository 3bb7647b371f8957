// The UTF-8 text of a submitted source file, read as Python reads a source:
// a UTF-8 byte-order mark, else a coding declaration in the first two lines
// (`# -*- coding: latin-1 -*-`; the second line only when the first is blank
// or a comment), else UTF-8. A file that is not UTF-8 and declares nothing is
// decoded from a fallback encoding: editors on Windows save Windows-1252.
// Conversion is the C library's (iconv).
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace tessil::cli {

inline constexpr std::string_view kDefaultFallbackEncoding = "windows-1252";

struct DecodedText {
  std::string text;                         // well-formed UTF-8
  std::optional<std::string> decoded_from;  // the encoding converted from; nothing for UTF-8 as it was
};

struct DecodeError {
  enum class Kind : std::uint8_t {
    UnknownEncoding,  // the declaration names an encoding the C library does not have
    BomConflict,      // a UTF-8 byte-order mark, and a declaration of another encoding
    InvalidBytes,     // the bytes are not text in the encoding declared (or UTF-8 as declared)
    NeitherEncoding,  // nothing declared; neither UTF-8 nor the fallback encoding
  };
  Kind kind = Kind::InvalidBytes;
  std::string encoding;    // the encoding concerned, as Python would name it
  std::size_t offset = 0;  // the first byte that is not text in it (InvalidBytes, NeitherEncoding)

  // One line for people, e.g. "not UTF-8, nor windows-1252 (byte 0x81 at offset 120)".
  [[nodiscard]] std::string message(std::string_view bytes) const;
};

// The encoding named by a coding declaration in the first two lines of
// `bytes`, as written there; nothing when there is none.
//   coding_declaration("# -*- coding: latin-1 -*-\n") -> "latin-1"
//   coding_declaration("x = 1\n# coding=cp1252\n")     -> nothing (line 1 is code)
[[nodiscard]] std::optional<std::string> coding_declaration(std::string_view bytes);

// Whether the C library can convert from `encoding` (a Python or iconv name).
[[nodiscard]] bool encoding_available(std::string_view encoding);

// The text of `bytes`; a UTF-8 byte-order mark is kept, as the window keeps
// it. Which error when: see DecodeError.
[[nodiscard]] std::expected<DecodedText, DecodeError> decode_source(std::string_view bytes,
                                                                    std::string_view fallback_encoding);

}  // namespace tessil::cli
