#include "engine/lexer/scanner.h"

#include <new>
#include <optional>

#include "engine/lexer/char_table.h"
#include "engine/lexer/grammar.h"
#include "engine/lexer/unicode_xid.h"
#include "engine/utf8.h"

namespace tessil::lexer {
namespace {

using chars::has;

// Where a token ends and what it is; every reader below gives one.
struct Lexeme {
  std::size_t end = 0;
  TokenClass token_class = TokenClass::Other;
};

// Bytes of the character at `position`. Callers guarantee UTF-8; should a
// stray byte slip through anyway it counts as a character of its own, so
// the scan still moves forward and stays inside the source.
std::size_t char_length_at(std::string_view source, std::size_t position) noexcept {
  if (chars::is_ascii(source[position])) return 1;
  const std::size_t length = utf8_char_length(source.substr(position, 4));
  return length == 0 ? 1 : length;
}

// The non-ASCII character at `position`, when it is well-formed.
std::optional<char32_t> code_point_at(std::string_view source, std::size_t position) noexcept {
  const std::string_view rest = source.substr(position, 4);
  const std::size_t length = utf8_char_length(rest);
  if (length == 0) return std::nullopt;
  return decode_utf8_char(rest, length);
}

bool is_quote_at(std::string_view source, std::size_t position) noexcept {
  return position < source.size() && has(source[position], chars::kQuote);
}

std::size_t line_break_length(std::string_view source, std::size_t position) noexcept {
  const bool crlf = source[position] == '\r' && position + 1 < source.size() && source[position + 1] == '\n';
  return crlf ? 2 : 1;
}

std::size_t comment_end(std::string_view source, std::size_t position) noexcept {
  const std::size_t line_break = source.find_first_of("\r\n", position);
  return line_break == std::string_view::npos ? source.size() : line_break;
}

// "br", "fr", "rb", "rf" in any case; every single prefix letter is a
// prefix on its own.
bool is_two_letter_prefix(char first, char second) noexcept {
  const auto lower = [](char c) { return static_cast<char>(c | 0x20); };
  const char a = lower(first);
  const char b = lower(second);
  return (a == 'b' && b == 'r') || (a == 'f' && b == 'r') || (a == 'r' && (b == 'b' || b == 'f'));
}

// Length of the string prefix when a string begins at `position`.
std::optional<std::size_t> string_prefix_length(std::string_view source, std::size_t position) noexcept {
  if (is_quote_at(source, position)) return 0;
  if (!has(source[position], chars::kPrefixLetter)) return std::nullopt;
  if (is_quote_at(source, position + 1)) return 1;
  if (position + 1 < source.size() && is_two_letter_prefix(source[position], source[position + 1]) &&
      is_quote_at(source, position + 2)) {
    return 2;
  }
  return std::nullopt;
}

// A string from its opening quote. Never fails: a string that meets the end
// of the source, or a line break inside single quotes, simply ends there.
std::size_t read_string(std::string_view source, std::size_t quote) noexcept {
  const std::size_t size = source.size();
  const char q = source[quote];
  const bool triple = quote + 3 <= size && source[quote + 1] == q && source[quote + 2] == q;
  std::size_t position = quote + (triple ? 3 : 1);
  while (position < size) {
    const char c = source[position];
    if (c == q) {
      if (!triple) return position + 1;
      if (position + 3 <= size && source[position + 1] == q && source[position + 2] == q) return position + 3;
      ++position;
    } else if (c == '\\') {
      ++position;
      if (position == size) return position;
      position += source[position] == '\r' ? line_break_length(source, position) : char_length_at(source, position);
    } else if (!triple && has(c, chars::kLineBreak)) {
      return position;
    } else {
      position += char_length_at(source, position);
    }
  }
  return position;
}

using DigitTest = bool (*)(char) noexcept;

bool is_binary_digit(char c) noexcept { return c == '0' || c == '1'; }
bool is_octal_digit(char c) noexcept { return c >= '0' && c <= '7'; }
bool is_decimal_digit(char c) noexcept { return has(c, chars::kDigit); }
bool is_hex_digit(char c) noexcept { return has(c, chars::kHexDigit); }

// The radix digits after "0b", "0o" or "0x" (either case), or nothing.
DigitTest radix_digits(char letter) noexcept {
  switch (letter | 0x20) {
    case 'b': return is_binary_digit;
    case 'o': return is_octal_digit;
    case 'x': return is_hex_digit;
    default: return nullptr;
  }
}

// A run of digits from `position`. An "_" joins the run only between two of
// its digits, so "1__0" and "1_" stop before the first "_".
std::size_t read_digit_run(std::string_view source, std::size_t position, DigitTest is_digit) noexcept {
  const std::size_t first = position;
  while (position < source.size()) {
    if (is_digit(source[position])) {
      ++position;
    } else if (source[position] == '_' && position > first && position + 1 < source.size() &&
               is_digit(source[position + 1])) {
      position += 2;
    } else {
      break;
    }
  }
  return position;
}

// "0b", "0o", "0x" integers: a prefix with no digit after it leaves the
// number "0" alone, and the letter scans on as a name.
std::size_t read_prefixed_integer(std::string_view source, std::size_t zero, DigitTest is_digit) noexcept {
  const std::size_t size = source.size();
  const std::size_t digits = zero + 3 <= size && source[zero + 2] == '_' ? zero + 3 : zero + 2;
  if (digits >= size) return zero + 1;
  const std::size_t end = read_digit_run(source, digits, is_digit);
  return end == digits ? zero + 1 : end;
}

// Integer part, fraction, exponent and imaginary suffix, each optional; an
// "e" without digits after it is left to scan as a name.
std::size_t read_decimal(std::string_view source, std::size_t position) noexcept {
  const std::size_t size = source.size();
  std::size_t end = read_digit_run(source, position, is_decimal_digit);
  if (end < size && source[end] == '.') end = read_digit_run(source, end + 1, is_decimal_digit);
  if (end < size && (source[end] | 0x20) == 'e') {
    std::size_t digits = end + 1;
    if (digits < size && (source[digits] == '+' || source[digits] == '-')) ++digits;
    if (digits < size && is_decimal_digit(source[digits])) end = read_digit_run(source, digits, is_decimal_digit);
  }
  if (end < size && (source[end] | 0x20) == 'j') ++end;
  return end;
}

std::size_t read_number(std::string_view source, std::size_t position) noexcept {
  if (source[position] == '0' && position + 1 < source.size()) {
    if (const DigitTest is_digit = radix_digits(source[position + 1])) {
      return read_prefixed_integer(source, position, is_digit);
    }
  }
  return read_decimal(source, position);
}

bool begins_number(std::string_view source, std::size_t position) noexcept {
  const char c = source[position];
  if (has(c, chars::kDigit)) return true;
  return c == '.' && position + 1 < source.size() && has(source[position + 1], chars::kDigit);
}

// Bytes of the identifier character at `position` (0 when there is none);
// `ascii_flag` and `property` pick start or continue characters.
std::size_t identifier_char_length(std::string_view source, std::size_t position, std::uint16_t ascii_flag,
                                   bool (*property)(char32_t) noexcept) noexcept {
  const char c = source[position];
  if (chars::is_ascii(c)) return has(c, ascii_flag) ? 1 : 0;
  const std::optional<char32_t> code_point = code_point_at(source, position);
  return code_point && property(*code_point) ? char_length_at(source, position) : 0;
}

std::size_t identifier_start_length(std::string_view source, std::size_t position) noexcept {
  return identifier_char_length(source, position, chars::kIdentStart, is_xid_start);
}

Lexeme read_identifier(std::string_view source, std::size_t start, std::size_t first_length) noexcept {
  std::size_t end = start + first_length;
  while (end < source.size()) {
    const std::size_t length = identifier_char_length(source, end, chars::kIdentContinue, is_xid_continue);
    if (length == 0) break;
    end += length;
  }
  const bool keyword = is_keyword(source.substr(start, end - start));
  return {end, keyword ? TokenClass::Keyword : TokenClass::Identifier};
}

// Longest operator or delimiter, else one character of its own class.
Lexeme read_operator_or_other(std::string_view source, std::size_t position) noexcept {
  const char c = source[position];
  if (const std::optional<std::size_t> length = match_operator(source.substr(position, 3))) {
    // Of the longer tokens only the ellipsis is a delimiter.
    return {position + *length, c == '.' ? TokenClass::Delimiter : TokenClass::Operator};
  }
  if (is_single_operator(c)) return {position + 1, TokenClass::Operator};
  if (is_single_delimiter(c)) return {position + 1, TokenClass::Delimiter};
  return {position + char_length_at(source, position), TokenClass::Other};
}

// The token at `position`, by the first rule that applies.
Lexeme read_token(std::string_view source, std::size_t position) noexcept {
  if (const std::optional<std::size_t> prefix = string_prefix_length(source, position)) {
    return {read_string(source, position + *prefix), TokenClass::String};
  }
  if (begins_number(source, position)) return {read_number(source, position), TokenClass::Number};
  if (const std::size_t length = identifier_start_length(source, position); length != 0) {
    return read_identifier(source, position, length);
  }
  return read_operator_or_other(source, position);
}

// Appends every token of `source`; only the list's growth can throw.
void scan_into(std::string_view source, TokenStream& tokens) {
  std::size_t position = 0;
  while (position < source.size()) {
    const char c = source[position];
    if (has(c, chars::kLineBreak)) {
      position += line_break_length(source, position);
    } else if (has(c, chars::kSpace)) {
      ++position;
    } else if (has(c, chars::kCommentStart)) {
      position = comment_end(source, position);
    } else {
      const Lexeme lexeme = read_token(source, position);
      // The first token sets the capacity to 4; growth doubles it from there.
      // A source without tokens allocates nothing.
      if (tokens.capacity() == 0) tokens.reserve(4);
      // Offsets fit: the source is at most kMaxScanBytes long.
      tokens.push_back(Token{source.substr(position, lexeme.end - position), static_cast<std::uint32_t>(position),
                             static_cast<std::uint32_t>(lexeme.end), lexeme.token_class});
      position = lexeme.end;
    }
  }
}

}  // namespace

std::expected<TokenStream, LexError> scan(std::string_view source) {
  if (source.size() > kMaxScanBytes) {
    return std::unexpected(LexError{LexError::Reason::SourceTooLarge, source.size(), kMaxScanBytes});
  }
  TokenStream tokens;
  try {
    scan_into(source, tokens);
  } catch (const std::bad_alloc&) {
    const std::size_t wanted = tokens.size() + 1;
    tokens = TokenStream{};
    return std::unexpected(LexError{LexError::Reason::OutOfMemory, wanted, kMaxScanBytes});
  }
  return tokens;
}

}  // namespace tessil::lexer
