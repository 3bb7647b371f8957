/*
 * Decides whether a source may be analysed, going from the cheapest test to the dearest: byte
 * size, then white space, then a scan into tokens. Text that cannot be decoded or scanned is
 * deliberately not called empty, so it passes these checks and is left to the engine.
 */
#include "app/commands/source_checks.h"

#include <algorithm>

#include "engine/deployment.h"
#include "engine/lexer/scanner.h"
#include "engine/utf8.h"

namespace tessil::app {
namespace {

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

}  // namespace

bool is_blank(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const std::string_view rest = text.substr(at);
    const std::size_t length = utf8_char_length(rest);
    // A length of 0 marks an ill-formed sequence and ends the loop before decoding; it would also
    // never advance `at`.
    if (length == 0 || !is_white_space(decode_utf8_char(rest, length))) return false;
    at += length;
  }
  return true;
}

// An empty token list counts as code-free. The tokens of `"doc"; pass` do too, while one
// identifier or number is enough to make the answer false.
bool is_code_free(std::span<const lexer::Token> tokens) noexcept {
  return std::all_of(tokens.begin(), tokens.end(), [](const lexer::Token& token) {
    // There is no default case, so the compiler can warn when a new token class is left undecided.
    switch (token.token_class) {
      case lexer::TokenClass::String: return true;
      case lexer::TokenClass::Keyword: return token.text == "pass";
      case lexer::TokenClass::Delimiter: return token.text == "..." || token.text == ";";
      case lexer::TokenClass::Identifier:
      case lexer::TokenClass::Number:
      case lexer::TokenClass::Operator:
      case lexer::TokenClass::Other: return false;
    }
    return false;
  });
}

bool has_no_code(std::string_view text) {
  if (is_blank(text)) return true;
  const auto tokens = lexer::scan(text);
  // A failed scan yields false here, not "no code".
  return tokens && is_code_free(*tokens);
}

std::optional<StudioError> check_analysis_source(std::string_view text, SourceId source) {
  const bool is_a = source == SourceId::A;
  // Size comes first, so oversized text is never scanned and an oversized blank text is reported
  // as too large; exactly 65536 bytes pass.
  if (text.size() > deployment::kMaxSourceBytes) {
    return StudioError::of(is_a ? StudioFailure::SourceATooLarge : StudioFailure::SourceBTooLarge);
  }
  if (has_no_code(text)) {
    return StudioError::of(is_a ? StudioFailure::EmptySourceA : StudioFailure::EmptySourceB);
  }
  return std::nullopt;
}

}  // namespace tessil::app
