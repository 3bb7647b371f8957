// Fuzz target: the scanner on the longest well-formed UTF-8 prefix of each
// input (its callers guarantee UTF-8). Whatever the text, the tokens are in
// order and never overlap, start and end on character boundaries, hold no
// line break outside a string, and every byte between them is layout: a line
// break, white space or a comment running to the next line break.
#include <algorithm>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/fuzz/fuzz_check.h"
#include "engine/lexer/scanner.h"
#include "engine/utf8.h"

namespace tessil::fuzz {
namespace {

void require(bool condition, const char* what) { fuzz::require(condition, "scanner", what); }

// boundary[i] holds when a character begins at byte i (or i is the end).
std::vector<bool> character_boundaries(std::string_view text) {
  std::vector<bool> boundary(text.size() + 1, false);
  for (std::size_t at = 0; at < text.size(); at += utf8_char_length(text.substr(at))) boundary[at] = true;
  boundary[text.size()] = true;
  return boundary;
}

bool is_line_break(char c) { return c == '\r' || c == '\n'; }

// The bytes [from, to) are layout only; a comment must end inside them.
void check_layout(std::string_view text, std::size_t from, std::size_t to) {
  std::size_t at = from;
  while (at < to) {
    const char c = text[at];
    if (c == ' ' || c == '\t' || c == '\f' || is_line_break(c)) {
      ++at;
    } else if (c == '#') {
      while (at < text.size() && !is_line_break(text[at])) ++at;
      require(at <= to, "a token begins inside a comment");
    } else {
      require(false, "a byte that is not layout lies outside every token");
    }
  }
}

void check_tokens(std::string_view text, const lexer::TokenStream& tokens) {
  const std::vector<bool> boundary = character_boundaries(text);
  std::size_t covered = 0;  // end of the previous token
  for (const lexer::Token& token : tokens) {
    require(token.start < token.end && token.end <= text.size(), "token range empty or past the end");
    require(token.start >= covered, "tokens overlap or go backwards");
    require(token.text.data() == text.data() + token.start && token.text.size() == token.end - token.start,
            "token text is not its byte range");
    require(boundary[token.start] && boundary[token.end], "token splits a character");
    if (token.token_class != lexer::TokenClass::String) {
      for (const char c : token.text) require(!is_line_break(c), "line break inside a token that is no string");
    }
    check_layout(text, covered, token.start);
    covered = token.end;
  }
  check_layout(text, covered, text.size());
}

}  // namespace
}  // namespace tessil::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tessil;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  // The prefix goes into a buffer of exactly its length, so that a read past
  // its end is an address fault rather than a look at the discarded bytes.
  std::unique_ptr<char[]> prefix;
  if (const auto fault = check_utf8(text)) {
    prefix = std::make_unique_for_overwrite<char[]>(fault->valid_prefix);
    std::copy_n(text.data(), fault->valid_prefix, prefix.get());
    text = std::string_view(prefix.get(), fault->valid_prefix);
  }
  const auto tokens = lexer::scan(text);
  if (text.size() > lexer::kMaxScanBytes) {
    fuzz::require(!tokens && tokens.error().reason == lexer::LexError::Reason::SourceTooLarge, "scanner",
                  "an oversized source is scanned");
    return 0;
  }
  fuzz::require(tokens.has_value(), "scanner", "a source within the limit fails to scan");
  fuzz::check_tokens(text, *tokens);
  return 0;
}
