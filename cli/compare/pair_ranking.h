// Ranking every pair of submissions by similarity (similarity.h) from the
// fingerprint index, keeping only what the output needs: the listed pairs
// (a bounded heap of the highest), the similarity histogram, the counts and
// the groups joined by pairs at or above the threshold (disjoint sets). Only
// pairs that share a kept fingerprint are visited; every other pair has
// similarity 0. Memory grows with the number of submissions and of listed
// pairs, never with the number of pairs.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "cli/compare/compare_options.h"
#include "cli/compare/fingerprint_index.h"
#include "cli/compare/parallel_for.h"
#include "cli/compare/progress.h"
#include "cli/compare/source_intake.h"

namespace tessil::cli {

struct Submission {
  std::string name;
  std::vector<std::uint32_t> files;  // indices of its usable records, in path order
};

// The usable records grouped by submission, submissions sorted by name.
[[nodiscard]] std::vector<Submission> group_submissions(const std::vector<SourceRecord>& records);

struct RankedPair {
  std::uint32_t a = 0;  // submission indices, a < b
  std::uint32_t b = 0;
  double similarity = 0.0;
  std::uint32_t shared = 0;  // kept fingerprints both hold

  friend bool operator==(const RankedPair&, const RankedPair&) = default;
};

// The listing order: similarity descending, then more shared fingerprints,
// then by (a, b), i.e. by path.
[[nodiscard]] inline bool ranks_before(const RankedPair& x, const RankedPair& y) noexcept {
  if (x.similarity != y.similarity) return x.similarity > y.similarity;
  if (x.shared != y.shared) return x.shared > y.shared;
  if (x.a != y.a) return x.a < y.a;
  return x.b < y.b;
}

inline constexpr std::size_t kHistogramBins = 50;

struct Group {
  std::vector<std::uint32_t> submissions;  // ascending
  std::uint64_t pairs = 0;                 // pairs at or above the threshold inside it
  double max_similarity = 0.0;
};

struct Ranking {
  std::vector<RankedPair> listed;                         // in listing order
  std::array<std::uint64_t, kHistogramBins> histogram{};  // every pair; bin i: [i/50, (i+1)/50), 1.0 in the last
  std::uint64_t pairs = 0;                                // submission pairs
  std::uint64_t pairs_sharing = 0;                        // of them sharing a kept fingerprint
  std::uint64_t at_or_above_threshold = 0;
  std::uint64_t at_or_above_floor = 0;  // pairs sharing code at least the rule's floor, listed or not
  std::vector<Group> groups;            // size >= 2, largest first
};

// Ranks every pair on the budget's threads. The result is the same for any
// number of threads.
[[nodiscard]] Ranking rank_pairs(const FingerprintIndex& index, const ListingRule& rule, double threshold,
                                 const ThreadBudget& budget, Progress& progress);

}  // namespace tessil::cli
