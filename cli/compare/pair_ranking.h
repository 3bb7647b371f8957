// Scoring every pair of submissions from their files' encodings and keeping
// only what the output needs: the listed pairs (a bounded heap of the
// highest), the score histogram, the counts and the groups joined by pairs
// at or above the threshold (disjoint sets). Memory grows with the number
// of files and of listed pairs, never with the number of pairs scored.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "cli/compare/compare_options.h"
#include "cli/compare/parallel_for.h"
#include "cli/compare/progress.h"
#include "cli/compare/source_intake.h"
#include "engine/engine.h"

namespace tessil::cli {

struct Submission {
  std::string name;
  std::vector<std::uint32_t> files;  // indices of its usable records, in path order
};

// The usable records grouped by submission, submissions sorted by name.
[[nodiscard]] std::vector<Submission> group_submissions(const std::vector<SourceRecord>& records);

struct ScoredPair {
  std::uint32_t a = 0;  // submission indices, a < b
  std::uint32_t b = 0;
  std::uint32_t file_a = 0;  // the best-scoring file pair (record indices)
  std::uint32_t file_b = 0;
  ModelOutput output;

  friend bool operator==(const ScoredPair&, const ScoredPair&) = default;
};

// The listing order: score descending, ties by (a, b), i.e. by path.
[[nodiscard]] bool ranks_before(const ScoredPair& x, const ScoredPair& y) noexcept;

inline constexpr std::size_t kHistogramBins = 50;

struct Group {
  std::vector<std::uint32_t> submissions;  // ascending
  std::uint64_t pairs = 0;                 // pairs at or above the threshold inside it
  double max_score = 0.0;
};

struct Ranking {
  std::vector<ScoredPair> listed;                         // in listing order
  std::array<std::uint64_t, kHistogramBins> histogram{};  // bin i: [i/50, (i+1)/50), 1.0 in the last
  std::uint64_t pairs_scored = 0;                         // submission pairs
  std::uint64_t file_pairs_scored = 0;                    // file pairs behind them
  std::uint64_t at_or_above_threshold = 0;
  std::uint64_t at_or_above_floor = 0;  // pairs scoring at least the rule's floor, listed or not
  std::vector<Group> groups;            // size >= 2, largest first
};

// A submission pair's score: its best file pair's (the first in file order
// on a tie).
[[nodiscard]] std::expected<ScoredPair, std::string> score_submissions(const Engine& engine,
                                                                       const std::vector<SourceRecord>& records,
                                                                       const std::vector<Submission>& submissions,
                                                                       std::uint32_t a, std::uint32_t b);

// A run of pairs one thread scores at a time: submission `a` with the
// submissions b_begin..b_end-1, behind which lie `file_pairs` file pairs.
struct ScoringSpan {
  std::uint32_t a = 0;
  std::uint32_t b_begin = 0;
  std::uint32_t b_end = 0;
  std::uint64_t file_pairs = 0;

  friend bool operator==(const ScoringSpan&, const ScoringSpan&) = default;
};

// Spans of at most about kFilePairsPerSpan file pairs (a single submission
// pair above that is a span of its own) covering every submission pair once,
// the costliest first. A row of single files is one span; a submission of
// many files is cut into many, so that with --by-folder one large folder
// does not leave a single thread scoring it.
inline constexpr std::uint64_t kFilePairsPerSpan = 65'536;
// A thread is worth starting for half a million file pair scores.
inline constexpr std::uint64_t kFilePairsPerThread = 500'000;
[[nodiscard]] std::vector<ScoringSpan> plan_scoring(const std::vector<Submission>& submissions,
                                                    std::uint64_t span_file_pairs);

// Scores every submission pair on the budget's threads. The result is the same for
// any number of threads. An engine failure (a value that is not finite) is
// an error naming the pair.
[[nodiscard]] std::expected<Ranking, std::string> rank_pairs(const Engine& engine,
                                                             const std::vector<SourceRecord>& records,
                                                             const std::vector<Submission>& submissions,
                                                             const ListingRule& rule, const ThreadBudget& budget,
                                                             Progress& progress);

}  // namespace tessil::cli
