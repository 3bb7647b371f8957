// What the engine keeps of one source so that pairs can be scored without
// encoding it again: the shared encoder's 32 pooled values. A traced
// encoding adds what an account of a score needs: the tokens and, per
// filter, the window where its maximum was reached.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "engine/inference/cnn.h"
#include "engine/inference/filter_windows.h"
#include "engine/lexer/scanner.h"

namespace tessil {

struct SourceEncoding {
  inference::Encoding features{};  // the pooled values, each >= +0
  std::uint64_t token_count = 0;   // tokens scanned, before truncation

  friend bool operator==(const SourceEncoding&, const SourceEncoding&) = default;
};

// The first and last token (indices into the scanned stream) of a window.
struct WindowTokens {
  std::uint64_t first = 0;
  std::uint64_t last = 0;

  friend bool operator==(const WindowTokens&, const WindowTokens&) = default;
};

struct TracedEncoding {
  SourceEncoding encoding;
  // Every token in source order; their views point into the traced source,
  // which must outlive them.
  lexer::TokenStream tokens;
  inference::FilterWindows windows{};

  // The tokens under window `window` (which must be valid for this source):
  // three adjacent tokens, taken from the tail past 1024 tokens.
  [[nodiscard]] WindowTokens window_tokens(std::uint16_t window) const noexcept;
};

}  // namespace tessil
