#include "engine/lexer/scanner.h"

#include <array>
#include <bit>
#include <new>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/lexer/char_table.h"
#include "engine/lexer/grammar.h"
#include "engine/lexer/keywords.h"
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

// The first position at or after `position` whose byte has none of `flags`
// (`skip_run`), or has one of them (`skip_until`); the end when there is none.
std::size_t skip_run(std::string_view source, std::size_t position, std::uint16_t flags) noexcept {
  while (position < source.size() && has(source[position], flags)) ++position;
  return position;
}

std::size_t skip_until(std::string_view source, std::size_t position, std::uint16_t flags) noexcept {
  while (position < source.size() && !has(source[position], flags)) ++position;
  return position;
}

// The long runs of Python (names, indentation, comments, string bodies) are
// measured sixteen bytes at a time where SSE2 is there, which every x86-64
// has: `block_match` marks the bytes of a block that have `flags` (bit i of
// its mask for byte i), the lowest bit that ends the run gives the end. The
// last bytes of the source go through the class table, which stops at the
// same byte. A run continues over flagged bytes (`in_run`) or up to one.
#if defined(__SSE2__)
using Block = __m128i;

// Signed comparisons: bytes from 0x80 up are negative and in no range.
Block in_range(Block bytes, char low, char high) noexcept {
  return _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8(static_cast<char>(low - 1))),
                       _mm_cmplt_epi8(bytes, _mm_set1_epi8(static_cast<char>(high + 1))));
}

Block equals_any(Block bytes, std::string_view set) noexcept {
  Block match = _mm_setzero_si128();
  for (const char c : set) match = _mm_or_si128(match, _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c)));
  return match;
}
#endif

template <typename BlockMatch>
std::size_t run_end(std::string_view source, std::size_t position, std::uint16_t flags, bool in_run,
                    [[maybe_unused]] BlockMatch block_match) noexcept {
#if defined(__SSE2__)
  constexpr std::size_t kBlockBytes = sizeof(Block);
  for (; position + kBlockBytes <= source.size(); position += kBlockBytes) {
    const Block bytes = _mm_loadu_si128(reinterpret_cast<const Block*>(source.data() + position));
    const auto flagged = static_cast<unsigned>(_mm_movemask_epi8(block_match(bytes)));
    const unsigned ends = in_run ? ~flagged & 0xFFFFU : flagged;
    if (ends != 0) return position + static_cast<std::size_t>(std::countr_zero(ends));
  }
#endif
  return in_run ? skip_run(source, position, flags) : skip_until(source, position, flags);
}

// Space, tab and form feed.
std::size_t blank_run_end(std::string_view source, std::size_t position) noexcept {
  return run_end(source, position, chars::kSpace, true, [](auto bytes) { return equals_any(bytes, " \t\f"); });
}

// ASCII letters, digits and "_".
std::size_t name_run_end(std::string_view source, std::size_t position) noexcept {
  return run_end(source, position, chars::kIdentContinue, true, [](auto bytes) {
    const auto folded = _mm_or_si128(bytes, _mm_set1_epi8(0x20));  // "A".."Z" onto "a".."z", no other byte there
    return _mm_or_si128(_mm_or_si128(in_range(folded, 'a', 'z'), in_range(bytes, '0', '9')),
                        _mm_cmpeq_epi8(bytes, _mm_set1_epi8('_')));
  });
}

// Up to a carriage return or line feed.
std::size_t line_end(std::string_view source, std::size_t position) noexcept {
  return run_end(source, position, chars::kLineBreak, false, [](auto bytes) { return equals_any(bytes, "\r\n"); });
}

// Up to the string's own quote `q` or a backslash, and in a string of
// single quotes a line break too: the bytes that can end it or escape. (The
// last bytes of the source stop at any quote or line break, and the string's
// reader steps over those that end nothing.)
std::size_t string_run_end(std::string_view source, std::size_t position, char q, bool triple) noexcept {
  if (triple) {
    return run_end(source, position, chars::kStringStop, false, [q](auto bytes) {
      return _mm_or_si128(equals_any(bytes, {&q, 1}), equals_any(bytes, "\\"));
    });
  }
  return run_end(source, position, chars::kStringStop, false, [q](auto bytes) {
    return _mm_or_si128(equals_any(bytes, {&q, 1}), equals_any(bytes, "\\\r\n"));
  });
}

// A comment runs up to the next carriage return or line feed.
std::size_t comment_end(std::string_view source, std::size_t position) noexcept { return line_end(source, position); }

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
    // Plain characters in one run: the bytes of a non-ASCII character are
    // never a quote, a backslash or a line break.
    position = string_run_end(source, position, q, triple);
    if (position == size) break;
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
      ++position;  // the other quote, or a line break inside triple quotes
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

// Bytes of the non-ASCII identifier character at `position` (0 when there is
// none); `property` picks start or continue characters.
std::size_t non_ascii_identifier_char_length(std::string_view source, std::size_t position,
                                             bool (*property)(char32_t) noexcept) noexcept {
  const std::optional<char32_t> code_point = code_point_at(source, position);
  return code_point && property(*code_point) ? char_length_at(source, position) : 0;
}

// Bytes of the identifier character at `position` (0 when there is none);
// `ascii_flag` and `property` pick start or continue characters.
inline std::size_t identifier_char_length(std::string_view source, std::size_t position, std::uint16_t ascii_flag,
                                          bool (*property)(char32_t) noexcept) noexcept {
  const char c = source[position];
  if (chars::is_ascii(c)) return has(c, ascii_flag) ? 1 : 0;
  return non_ascii_identifier_char_length(source, position, property);
}

std::size_t identifier_start_length(std::string_view source, std::size_t position) noexcept {
  return identifier_char_length(source, position, chars::kIdentStart, is_xid_start);
}

// Inline in the scan loop, as the reader of the commonest token.
[[gnu::always_inline]] inline Lexeme read_identifier(std::string_view source, std::size_t start,
                                                     std::size_t first_length) noexcept {
  std::size_t end = start + first_length;
  for (;;) {
    end = name_run_end(source, end);
    if (end == source.size() || chars::is_ascii(source[end])) break;
    const std::size_t length = identifier_char_length(source, end, chars::kIdentContinue, is_xid_continue);
    if (length == 0) break;
    end += length;
  }
  const bool keyword = keywords::is_keyword_at(source, start, end - start);
  return {end, keyword ? TokenClass::Keyword : TokenClass::Identifier};
}

// The class of a one-byte operator or delimiter; Other for any other byte.
constexpr std::array<TokenClass, 256> kSingleClasses = [] {
  std::array<TokenClass, 256> classes{};
  for (std::size_t byte = 0; byte < classes.size(); ++byte) {
    const char c = static_cast<char>(byte);
    classes[byte] = has(c, chars::kSingleOperator)    ? TokenClass::Operator
                    : has(c, chars::kSingleDelimiter) ? TokenClass::Delimiter
                                                      : TokenClass::Other;
  }
  return classes;
}();

// Longest operator or delimiter, else one character of its own class.
inline Lexeme read_operator_or_other(std::string_view source, std::size_t position) noexcept {
  const char c = source[position];
  // Brackets, "," and ";" never begin a longer token, and nothing longer
  // begins unless its second byte can follow: no need to look on. (One
  // branch on both tests: most bytes that could begin one do not; the tests
  // are joined as integers, which clang takes without a warning.)
  const char next = position + 1 < source.size() ? source[position + 1] : '\0';
  if (static_cast<unsigned>(has(c, chars::kLongOpStart)) & static_cast<unsigned>(has(next, chars::kLongOpSecond))) {
    if (const std::optional<std::size_t> length = match_operator(source.substr(position, 3))) {
      // Of the longer tokens only the ellipsis is a delimiter.
      return {position + *length, c == '.' ? TokenClass::Delimiter : TokenClass::Operator};
    }
  }
  // One byte: its class from a table, no branch between the two.
  const TokenClass single = kSingleClasses[static_cast<unsigned char>(c)];
  if (single != TokenClass::Other) return {position + 1, single};
  return {position + char_length_at(source, position), TokenClass::Other};
}

// What the byte at a position can begin, from the class table: one look
// decides which reader runs.
enum class Start : std::uint8_t {
  LineBreak,
  Blank,
  Comment,
  Quote,         // a string
  PrefixLetter,  // a string with a prefix, else a name
  NameStart,     // any other ASCII letter, "_"
  Digit,         // a number
  Dot,           // a number when a digit follows, else "." or "..."
  NonAscii,      // a name when XID_Start, else an Other token
  Punctuation,   // every other ASCII byte: operators, delimiters, Other
};

constexpr std::array<Start, 256> kStarts = [] {
  std::array<Start, 256> starts{};
  for (std::size_t byte = 0; byte < starts.size(); ++byte) {
    const char c = static_cast<char>(byte);
    Start start = Start::Punctuation;
    if (!chars::is_ascii(c)) {
      start = Start::NonAscii;
    } else if (has(c, chars::kLineBreak)) {
      start = Start::LineBreak;
    } else if (has(c, chars::kSpace)) {
      start = Start::Blank;
    } else if (has(c, chars::kCommentStart)) {
      start = Start::Comment;
    } else if (has(c, chars::kQuote)) {
      start = Start::Quote;
    } else if (has(c, chars::kPrefixLetter)) {
      start = Start::PrefixLetter;
    } else if (has(c, chars::kIdentStart)) {
      start = Start::NameStart;
    } else if (has(c, chars::kDigit)) {
      start = Start::Digit;
    } else if (c == '.') {
      start = Start::Dot;
    }
    starts[byte] = start;
  }
  return starts;
}();

Start start_at(std::string_view source, std::size_t position) noexcept {
  return kStarts[static_cast<unsigned char>(source[position])];
}

// Appends every token of `source` to `tokens`, which has room for all of
// them: at most one token begins at each byte. One look at the first byte
// picks the reader; a token is the first rule that applies: a string, a
// number, a name, then an operator, delimiter or other character.
void scan_into(std::string_view source, TokenStream& tokens) noexcept {
  std::size_t position = 0;
  while (position < source.size()) {
    Lexeme lexeme;
    switch (start_at(source, position)) {
      // The indentation of a line goes with the line break before it.
      case Start::LineBreak: position = blank_run_end(source, position + line_break_length(source, position)); continue;
      case Start::Blank: position = blank_run_end(source, position + 1); continue;
      case Start::Comment: position = comment_end(source, position); continue;
      case Start::Quote: lexeme = {read_string(source, position), TokenClass::String}; break;
      case Start::PrefixLetter:
        if (const std::optional<std::size_t> prefix = string_prefix_length(source, position)) {
          lexeme = {read_string(source, position + *prefix), TokenClass::String};
          break;
        }
        [[fallthrough]];
      case Start::NameStart: lexeme = read_identifier(source, position, 1); break;
      case Start::Digit: lexeme = {read_number(source, position), TokenClass::Number}; break;
      case Start::Dot:
        lexeme = begins_number(source, position) ? Lexeme{read_number(source, position), TokenClass::Number}
                                                 : read_operator_or_other(source, position);
        break;
      case Start::NonAscii:
        if (const std::size_t length = identifier_start_length(source, position); length != 0) {
          lexeme = read_identifier(source, position, length);
        } else {
          lexeme = read_operator_or_other(source, position);
        }
        break;
      case Start::Punctuation: lexeme = read_operator_or_other(source, position); break;
    }
    // Offsets fit: the source is at most kMaxScanBytes long.
    tokens.push_back(Token{std::string_view(source.data() + position, lexeme.end - position),
                           static_cast<std::uint32_t>(position), static_cast<std::uint32_t>(lexeme.end),
                           lexeme.token_class});
    position = lexeme.end;
    // Tokens are most often one space apart: step over it here, not through
    // another turn of the loop (a longer blank run goes on as usual).
    if (position < source.size() && source[position] == ' ') ++position;
  }
}

// The first byte that can begin a token; the source's length when none can.
std::size_t first_token_start(std::string_view source) noexcept {
  std::size_t position = 0;
  while (position < source.size()) {
    const char c = source[position];
    if (has(c, chars::kLineBreak | chars::kSpace)) {
      ++position;
    } else if (has(c, chars::kCommentStart)) {
      position = comment_end(source, position);
    } else {
      break;
    }
  }
  return position;
}

}  // namespace

std::expected<void, LexError> scan(std::string_view source, TokenStream& tokens) {
  tokens.clear();
  if (source.size() > kMaxScanBytes) {
    return std::unexpected(LexError{LexError::Reason::SourceTooLarge, source.size(), kMaxScanBytes});
  }
  // Room for a token at every byte from the first one on, reserved once, so
  // the scan never grows the list; a source without tokens needs none.
  const std::size_t room = source.size() - first_token_start(source);
  if (room > tokens.capacity()) {
    try {
      tokens.reserve(room);
    } catch (const std::bad_alloc&) {
      tokens = TokenStream{};
      return std::unexpected(LexError{LexError::Reason::OutOfMemory, room, kMaxScanBytes});
    }
  }
  scan_into(source, tokens);
  return {};
}

std::expected<TokenStream, LexError> scan(std::string_view source) {
  TokenStream tokens;
  if (auto scanned = scan(source, tokens); !scanned) return std::unexpected(scanned.error());
  return tokens;
}

}  // namespace tessil::lexer
