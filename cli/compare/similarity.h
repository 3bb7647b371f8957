// The similarity of two submissions: the share of the smaller side's code
// that is also found in the other, counted in kept fingerprints (winnowed
// grams of canonical keys, starter and task-forced code taken out). 1 when
// all of one side is in the other; 0 when they share nothing.
#pragma once

#include <algorithm>
#include <cstdint>

namespace tessil::cli {

[[nodiscard]] constexpr double similarity(std::uint32_t shared, std::uint32_t kept_a, std::uint32_t kept_b) noexcept {
  const std::uint32_t smaller = std::min(kept_a, kept_b);
  return smaller == 0 ? 0.0 : static_cast<double>(std::min(shared, smaller)) / static_cast<double>(smaller);
}

// Listed at or above it by default, called "Similar", joined into groups.
inline constexpr double kDefaultSimilarityThreshold = 0.5;

}  // namespace tessil::cli
