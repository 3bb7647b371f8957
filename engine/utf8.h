// UTF-8 well-formedness: the check every source passes before it is scanned.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tessil {

// Where and how a text stops being well-formed UTF-8 (RFC 3629: no overlong
// forms, no surrogates U+D800..U+DFFF, nothing above U+10FFFF).
struct Utf8Error {
  enum class Kind : std::uint8_t {
    InvalidSequence,  // the bytes at `valid_prefix` form no character
    Truncated,        // the text ends inside a character begun at `valid_prefix`
  };
  Kind kind = Kind::InvalidSequence;
  // Length of the longest well-formed prefix: the offset of the first byte
  // of the faulty sequence.
  std::size_t valid_prefix = 0;
  // Bytes of the faulty sequence: the maximal ill-formed subpart (1 to 3
  // bytes), the part a decoder replaces by one U+FFFD.
  std::size_t sequence_length = 0;

  friend bool operator==(const Utf8Error&, const Utf8Error&) = default;
};

// Nothing when `text` is entirely well-formed UTF-8, else its first fault.
// The empty text is well-formed.
//   check_utf8("caf\xC3\xA9")  -> nothing
//   check_utf8("a\xC3")        -> Truncated at 1, length 1
//   check_utf8("a\xC0\x80")    -> InvalidSequence at 1, length 1 (overlong)
[[nodiscard]] std::optional<Utf8Error> check_utf8(std::string_view text) noexcept;

// `text` with each maximal ill-formed subpart replaced by U+FFFD, as a
// decoder shows it; a well-formed text comes back unchanged.
//   with_replacement_characters("a\xC3") -> "a\xEF\xBF\xBD"
[[nodiscard]] std::string with_replacement_characters(std::string_view text);

// Length in bytes (1 to 4) of the well-formed character that begins at
// `text[0]`, or 0 when `text` is empty or does not begin with one.
[[nodiscard]] std::size_t utf8_char_length(std::string_view text) noexcept;

// The scalar value of a character whose length `utf8_char_length` gave.
[[nodiscard]] char32_t decode_utf8_char(std::string_view text, std::size_t length) noexcept;

}  // namespace tessil
