// The similarity of two submissions: the share of the smaller side's code
// that is also found in the other, counted in kept fingerprints (winnowed
// grams of canonical keys, starter and task-forced code taken out), a side
// of fewer than kSmallestSide fingerprints counted as that many. 1 when all
// of one side is in the other; 0 when they share nothing.
#pragma once

#include <algorithm>
#include <cstdint>

namespace tessil::cli {

// About a dozen lines of code. Without it, a file of three import lines
// found in a larger one would be a whole copy: among the 10,000 library
// files of this machine 0.87 % of the pairs were then at or above the
// threshold, 0.09 % with it; on the train split's classroom folders it
// halves the false alarms of puzzles and costs exercises 8 % of their
// recall (their own code, once the stub is out, is often that short).
inline constexpr std::uint32_t kSmallestSide = 50;

[[nodiscard]] constexpr double similarity(std::uint32_t shared, std::uint32_t kept_a, std::uint32_t kept_b) noexcept {
  const std::uint32_t smaller = std::min(kept_a, kept_b);
  if (smaller == 0) return 0.0;
  return static_cast<double>(std::min(shared, smaller)) / static_cast<double>(std::max(smaller, kSmallestSide));
}

// Listed at or above it by default, called "Similar", joined into groups.
// Chosen on the train split's classroom folders: at 0.35, 0.06 % of the
// independent pairs of puzzles are at or above it (one in three assignments
// of 35)
// and 94 % of the disguised copies; at 0.5, 0.005 % and 86 %.
inline constexpr double kDefaultSimilarityThreshold = 0.35;

}  // namespace tessil::cli
