// Hexadecimal text of bytes: two digits a byte, high nibble first, written in
// lower case. The one encoder and decoder of digests and vocabulary tokens.
//
//   to_hex(sha256("abc")) == "ba7816bf...";
//   Digest digest{};
//   if (!decode_hex(text, digest)) return error;
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tessil {

// Which letters a decoder takes: the files the engine reads are lower case
// only; digests typed by people (build constants, tool arguments) either case.
enum class HexLetters { LowerCase, EitherCase };

void append_hex(std::string& out, std::span<const std::uint8_t> bytes);
void append_hex(std::string& out, std::string_view bytes);
[[nodiscard]] std::string to_hex(std::span<const std::uint8_t> bytes);

// Decodes `text`, exactly two digits for each byte of `out`, into `out`.
// False on any other length or on a character that is not a digit of
// `letters`; `out` is then unspecified.
[[nodiscard]] bool decode_hex(std::string_view text, std::span<std::uint8_t> out,
                              HexLetters letters = HexLetters::LowerCase) noexcept;

}  // namespace tessil
