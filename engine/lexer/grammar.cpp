#include "engine/lexer/grammar.h"

#include "engine/lexer/char_table.h"
#include "engine/lexer/keywords.h"

namespace tessil::lexer {
namespace {

// Doubled, these begin "**", "//", "<<" and ">>", which take a third "=".
constexpr bool doubles_to_operator(char c) noexcept { return c == '*' || c == '/' || c == '<' || c == '>'; }

// Followed by "=", these make the two-character comparison and augmented
// assignment operators ("!=", "%=", ..., ":=", "==", ..., "|=").
constexpr bool takes_equals(char c) noexcept {
  constexpr std::string_view kBeforeEquals = "!%&*+-/:<=>@^|";
  return kBeforeEquals.find(c) != std::string_view::npos;
}

}  // namespace

bool is_keyword(std::string_view name) noexcept { return keywords::is_keyword(name); }

std::optional<std::size_t> match_operator(std::string_view rest) noexcept {
  if (rest.size() < 2) return std::nullopt;
  const char first = rest[0];
  const char second = rest[1];
  const bool has_third = rest.size() >= 3;
  if (doubles_to_operator(first) && second == first) {
    return has_third && rest[2] == '=' ? 3 : 2;
  }
  if (first == '.' && second == '.') {
    // Two dots alone are two delimiters, not a token.
    if (has_third && rest[2] == '.') return 3;
    return std::nullopt;
  }
  if (first == '-' && second == '>') return 2;
  if (second == '=' && takes_equals(first)) return 2;
  return std::nullopt;
}

bool is_single_operator(char c) noexcept { return chars::has(c, chars::kSingleOperator); }

bool is_single_delimiter(char c) noexcept { return chars::has(c, chars::kSingleDelimiter); }

std::string_view canonical_key(const Token& token) noexcept {
  switch (token.token_class) {
    case TokenClass::Identifier: return "IDENT";
    case TokenClass::Number: return "NUMBER";
    case TokenClass::String: return "STRING";
    case TokenClass::Keyword:
    case TokenClass::Operator:
    case TokenClass::Delimiter:
    case TokenClass::Other: return token.text;
  }
  return token.text;
}

}  // namespace tessil::lexer
