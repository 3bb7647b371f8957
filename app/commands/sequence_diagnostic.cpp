/*
 * Copies a reconstructed token sequence into a SequenceDiagnostic and cross-checks it on the way.
 * The window mask is rebuilt from the token count alone, its set bits are compared with a
 * separately computed total, and the mask is then compared with the one the sequence carries. Any
 * disagreement gives nullopt, so a partly filled diagnostic never leaves the function.
 */
#include "app/commands/sequence_diagnostic.h"

#include <algorithm>

namespace tessil::app {
namespace {

using representation::kFirstJoinWindow;
using representation::kKernelWidth;
using representation::kLastJoinWindow;
using representation::kSequenceLength;
using representation::kWindowPositions;

// A count above the sequence length sets every window except those over the join; a count below
// the kernel width leaves the mask as constructed.
representation::WindowMask window_mask(std::uint64_t token_count) {
  representation::WindowMask mask;
  if (token_count > kSequenceLength) {
    mask.set();
    for (std::size_t w = kFirstJoinWindow; w <= kLastJoinWindow; ++w) mask.reset(w);
  } else if (token_count >= kKernelWidth) {
    // A window counts only if it lies wholly inside the tokens: with width 3 and 5 tokens, w runs
    // from 0 to 2.
    for (std::size_t w = 0; w + kKernelWidth <= token_count; ++w) mask.set(w);
  }
  return mask;
}

// Computed by arithmetic instead of from the mask, so that it can catch a mistake there: 5 tokens
// give 5 - 2 = 3. The fixed 2 must match the number of join windows.
std::uint64_t expected_valid_windows(std::uint64_t token_count) {
  if (token_count > kSequenceLength) return kWindowPositions - 2;
  if (token_count < kKernelWidth) return 0;
  return token_count - (kKernelWidth - 1);
}

}  // namespace

std::optional<SequenceDiagnostic> build_sequence_diagnostic(const representation::TokenSequence& sequence) {
  const std::uint64_t n = sequence.token_count();
  const std::size_t retained = static_cast<std::size_t>(std::min<std::uint64_t>(n, kSequenceLength));
  const auto& ids = sequence.ids();

  SequenceDiagnostic diagnostic;
  for (std::size_t slot = 0; slot < retained; ++slot) {
    // Padding inside the retained range contradicts the token count.
    if (ids[slot] == representation::kPaddingId) return std::nullopt;
    diagnostic.token_ids[slot] = ids[slot];
    if (ids[slot] == representation::kUnknownId) ++diagnostic.unknown_tokens;
  }
  diagnostic.retained_tokens = retained;
  diagnostic.padding_tokens = kSequenceLength - retained;
  diagnostic.valid_window_mask = window_mask(n);
  diagnostic.valid_windows = diagnostic.valid_window_mask.count();
  if (diagnostic.valid_windows != expected_valid_windows(n)) return std::nullopt;
  // The mask the network used must be the one the document shows.
  if (diagnostic.valid_window_mask != sequence.valid_window_mask()) return std::nullopt;
  diagnostic.truncated = n > kSequenceLength;
  return diagnostic;
}

}  // namespace tessil::app
