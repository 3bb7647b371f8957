// The similarity of two submissions: the share of the smaller side's code
// that is also found in the other, counted in kept fingerprints (winnowed
// grams of canonical keys, starter and task-forced code taken out), scaled
// down while what they share is mostly code that other submissions hold too;
// and at least the share of all their code they have in common when that
// is most of it (nearly the same as a whole). 1 when all of one side is in
// the other and at least kDistinctEvidence of the shared fingerprints are
// theirs alone; 0 when they share no kept fingerprint.
#pragma once

#include <algorithm>
#include <cstdint>

namespace tessil::cli {

// What two submissions share: the kept fingerprints both hold, and how much
// of that is theirs alone. A shared fingerprint held by k submissions in all
// counts 1 / (k - 1): fully when only the two hold it, half when one more
// does. Counted in fixed point, so that the sum is exact and the same in any
// order, and only up to kDistinctEvidence, all that the similarity asks.
struct SharedCode {
  std::uint32_t fingerprints = 0;
  std::uint32_t distinct = 0;  // in units of 1 / kDistinctUnit fingerprint

  friend bool operator==(const SharedCode&, const SharedCode&) = default;
};

inline constexpr std::uint32_t kDistinctUnit = 1024;
// About a line of code that no one else wrote. Less, and the pair is no
// more than what small files of common code have in common: among the
// 10,000 library files of this machine a side of three import lines found
// whole in a larger file would be a copy. Chosen on the train and
// validation splits' classroom folders with the threshold below; in place
// of counting a side of under 50 fingerprints as 50, it raises exercises'
// recall at the threshold from 0.76 to 0.91 on the train split and lowers
// the library's share of pairs at or above it from 0.08 % to 0.003 %.
inline constexpr std::uint32_t kDistinctEvidence = 5;
inline constexpr std::uint32_t kDistinctCap = kDistinctEvidence * kDistinctUnit;

// The weight of a shared fingerprint held by `holders` submissions (>= 2).
[[nodiscard]] constexpr std::uint32_t distinct_weight(std::uint32_t holders) noexcept {
  return holders < 2 ? 0 : kDistinctUnit / (holders - 1);
}

// Adds one shared fingerprint of that weight, saturating at kDistinctCap.
constexpr void add_shared(SharedCode& shared, std::uint32_t weight) noexcept {
  ++shared.fingerprints;
  shared.distinct = std::min(shared.distinct + weight, kDistinctCap);
}

[[nodiscard]] constexpr double similarity(SharedCode shared, std::uint32_t kept_a, std::uint32_t kept_b) noexcept {
  const std::uint32_t smaller = std::min(kept_a, kept_b);
  if (smaller == 0) return 0.0;
  const auto found = static_cast<double>(std::min(shared.fingerprints, smaller));
  if (shared.distinct >= kDistinctCap) return found / static_cast<double>(smaller);
  // share x evidence in one rounding: both products are exact in a double.
  return found * static_cast<double>(shared.distinct) / (static_cast<double>(smaller) * double{kDistinctCap});
}

// What two sides hold in all, task-forced code included (starter code
// never): the fingerprints of each and those both hold.
struct WholeCode {
  std::uint32_t a = 0;
  std::uint32_t b = 0;
  std::uint32_t shared = 0;
};

// Two sides nearly the same as a whole, at least 7 in 10 of all their
// fingerprints in common, are at least that similar (the Jaccard share of
// all their code), even when much of it is code the task forces: two whole
// files that close are a copy. Among the train and validation splits'
// classroom folders no two independent solutions come that close (the
// closest 0.6 to 0.7), while every copy that changes only layout or names
// is at 1; it lifts the copies of exercises that are mostly the task's
// code, which the share above counts little.
inline constexpr std::uint32_t kNearlySameTenths = 7;

[[nodiscard]] constexpr bool nearly_the_same(WholeCode whole) noexcept {
  const std::uint64_t total = std::uint64_t{whole.a} + whole.b - whole.shared;
  return total > 0 && std::uint64_t{10} * whole.shared >= std::uint64_t{kNearlySameTenths} * total;
}

// Whether sides of `whole.a` and `whole.b` fingerprints, sharing
// `kept_shared` kept ones and holding `forced_a` and `forced_b` task-forced
// ones, can be nearly the same: they share at most all the forced ones of
// the side with fewer. Cheap, so that only such pairs are intersected.
[[nodiscard]] constexpr bool may_be_nearly_the_same(WholeCode whole, std::uint32_t kept_shared, std::uint32_t forced_a,
                                                    std::uint32_t forced_b) noexcept {
  whole.shared = std::min({kept_shared + std::min(forced_a, forced_b), whole.a, whole.b});
  return nearly_the_same(whole);
}

// The similarity of sides that `whole` also describes.
[[nodiscard]] constexpr double similarity(SharedCode shared, std::uint32_t kept_a, std::uint32_t kept_b,
                                          WholeCode whole) noexcept {
  const double share = similarity(shared, kept_a, kept_b);
  if (!nearly_the_same(whole)) return share;
  const std::uint64_t total = std::uint64_t{whole.a} + whole.b - whole.shared;
  return std::max(share, static_cast<double>(whole.shared) / static_cast<double>(total));
}

// Listed at or above it by default, called "Similar", joined into groups.
// Chosen on the train split's classroom folders: at 0.30, 0.03 % of the
// independent pairs of puzzles are at or above it (one in five assignments
// of 35) and 0.06 % of those of exercises, with 98 % and 92 % of the
// disguised copies; at 0.35, 0.02 % and 0.06 % with 98 % and 91 %.
inline constexpr double kDefaultSimilarityThreshold = 0.30;

}  // namespace tessil::cli
