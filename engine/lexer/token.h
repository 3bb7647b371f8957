// Tokens of Python source: the seven classes and the token record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tessil::lexer {

// Declared order is part of the grammar; names are "Keyword", "Identifier", ...
enum class TokenClass : std::uint8_t {
  Keyword,
  Identifier,
  Number,
  String,
  Operator,
  Delimiter,
  Other,  // stays last: kTokenClassCount counts up to it
};

inline constexpr std::size_t kTokenClassCount = static_cast<std::size_t>(TokenClass::Other) + 1;
static_assert(kTokenClassCount == 7);

// The class name as users see it ("Keyword", ..., "Other").
[[nodiscard]] std::string_view token_class_name(TokenClass token_class) noexcept;

// One token: a byte range of the source it was scanned from (never copied;
// it must not outlive that source) and its class. `text` is always a whole
// number of UTF-8 characters.
struct Token {
  std::string_view text;
  std::uint32_t start = 0;  // byte offset of the first byte
  std::uint32_t end = 0;    // byte offset one past the last byte
  TokenClass token_class = TokenClass::Other;

  friend bool operator==(const Token&, const Token&) = default;
};

}  // namespace tessil::lexer
