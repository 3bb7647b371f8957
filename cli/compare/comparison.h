// One run of `tessil compare`, from the PATHs to everything an output
// format shows: the files with their skip reasons, the starter code, the
// ranked pairs with their evidence, the histogram and the groups.
#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cli/compare/compare_options.h"
#include "cli/compare/pair_evidence.h"
#include "cli/compare/pair_ranking.h"
#include "cli/compare/parallel_for.h"
#include "cli/compare/progress.h"
#include "cli/compare/source_intake.h"
#include "engine/engine.h"

namespace tessil::cli {

struct BaseFile {
  std::string path;
  std::uint64_t bytes = 0;
  Digest sha256{};
  std::uint64_t tokens = 0;
  std::string text;  // kept for the report's starter-code view
};

// What a run computes beyond the ranking: the evidence of each listed pair
// (json, html) and the texts of the files those pairs name (html).
struct ComparisonNeeds {
  bool evidence = false;
  bool sources = false;
};

struct Comparison {
  CompareOptions options;
  ListingRule rule;
  double threshold = 0.0;
  std::vector<SourceRecord> records;  // every file found, by path
  std::vector<BaseFile> base;
  std::vector<Submission> submissions;
  // --by-folder: submission folders holding no usable file, so in no pair.
  std::vector<std::string> empty_submissions;
  Ranking ranking;
  // Per listed pair: its file pairs, best first (at most kMaxFilePairsShown),
  // and, when asked, its evidence.
  std::vector<std::vector<ScoredPair>> file_pairs;
  std::vector<PairEvidence> evidence;
  std::map<std::uint32_t, std::string> sources;  // record index -> text, when asked

  [[nodiscard]] std::size_t usable_files() const noexcept;
  [[nodiscard]] std::size_t skipped_files() const noexcept { return records.size() - usable_files(); }
};

inline constexpr std::size_t kMaxFilePairsShown = 20;

// Walks, reads and encodes, scores every pair, then builds what `needs`
// asks for the listed pairs (re-reading their files, which must not have
// changed meanwhile). Errors are one line for the user: a PATH or --base
// file that cannot be used, fewer than two usable submissions, a file that
// changed during the run, an engine failure.
[[nodiscard]] std::expected<Comparison, std::string> compare_sources(const Engine& engine,
                                                                     const CompareOptions& options,
                                                                     ComparisonNeeds needs, const ThreadBudget& budget,
                                                                     Progress& progress);

}  // namespace tessil::cli
