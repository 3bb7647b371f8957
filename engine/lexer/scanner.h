// The Python source scanner: cuts one source into classified tokens.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string_view>
#include <vector>

#include "engine/lexer/token.h"

namespace tessil::lexer {

inline constexpr std::size_t kMaxScanBytes = 65536;

// Tokens in source order. They point into the scanned source.
using TokenStream = std::vector<Token>;

// Why a scan failed. Malformed Python never fails: it scans into tokens.
struct LexError {
  enum class Reason : std::uint8_t {
    SourceTooLarge,  // `length` bytes given, `limit` accepted
    OutOfMemory,     // the token list could not hold `length` entries
  };
  Reason reason = Reason::SourceTooLarge;
  std::size_t length = 0;
  std::size_t limit = 0;
};

// Scans `source` (well-formed UTF-8, the caller's guarantee) into tokens.
// Line breaks, white space and comments produce nothing. Fails only for a
// source over 65536 bytes or when the token list cannot be had. The list is
// allocated once, before the first token, with room for a token at every
// byte from there on; a source without tokens allocates nothing.
[[nodiscard]] std::expected<TokenStream, LexError> scan(std::string_view source);

// The same scan into `tokens`, replacing what it held and keeping its
// memory: a caller that scans source after source with one list allocates
// only when a source needs more room than the list has. On failure `tokens`
// is empty (and released when its room could not be had).
[[nodiscard]] std::expected<void, LexError> scan(std::string_view source, TokenStream& tokens);

}  // namespace tessil::lexer
