// One run of `tessil compare`, from the PATHs to everything an output
// format shows: the files with their skip reasons, the starter code, the
// pairs ranked by similarity with their evidence and the model's score, the
// histogram and the groups.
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
#include "cli/compare/submission_details.h"
#include "cli/compare/trigram_caches.h"
#include "engine/engine.h"

namespace tessil::cli {

struct BaseFile {
  std::string path;
  std::uint64_t bytes = 0;
  Digest sha256{};
  std::uint64_t tokens = 0;
  std::string text;  // kept for the report's starter-code view
};

// What a run computes beyond the ranking and the fragments of each listed
// pair: the model's account of each (html, json --account) and the texts of
// the files those pairs name (html).
struct ComparisonNeeds {
  bool account = false;
  bool sources = false;
};

// A file pair of a listed submission pair, with the model's whole-file
// score of it (the bits `tessil analyze A B` gives).
struct FilePair {
  std::uint32_t file_a = 0;  // record indices
  std::uint32_t file_b = 0;
  double similarity = 0.0;
  std::uint32_t shared = 0;
  bool nearly_the_same = false;  // as a whole: its fragments take in task-forced code
  ModelOutput model;
};

struct Comparison {
  CompareOptions options;
  ListingRule rule;
  double threshold = 0.0;        // of similarity
  double model_threshold = 0.0;  // the deployed model's
  double task_forced_share = 0.0;
  bool account = false;               // the evidence holds the model's account
  std::vector<SourceRecord> records;  // every file found, by path (their fingerprints handed to the index)
  std::vector<BaseFile> base;
  std::vector<Submission> submissions;
  // --by-folder: submission folders holding no usable file, so in no pair.
  std::vector<std::string> empty_submissions;
  std::uint64_t fingerprints = 0;  // distinct, outside starter code
  std::uint64_t task_forced_fingerprints = 0;
  Ranking ranking;
  // Per listed pair: its file pairs, best first (at most kMaxFilePairsShown;
  // the first is the pair's own), and the evidence of the first.
  std::vector<std::vector<FilePair>> file_pairs;
  std::vector<PairEvidence> evidence;
  std::map<std::uint32_t, std::string> sources;  // record index -> text, when asked
  std::optional<SubmissionInfoReport> info;      // --info, matched to the submissions
  std::vector<std::string> warnings;             // --by-folder: a layout that looks one level too high

  [[nodiscard]] std::size_t usable_files() const noexcept;
  [[nodiscard]] std::size_t skipped_files() const noexcept { return records.size() - usable_files(); }
};

inline constexpr std::size_t kMaxFilePairsShown = 20;

// Walks, reads and fingerprints, ranks every pair from the index, then
// builds for the listed pairs their file pairs, the model's scores, the
// evidence and what `needs` asks (re-reading their files, which must not
// have changed meanwhile). Errors are one line for the user: a PATH or
// --base file that cannot be used, fewer than two usable submissions, a file
// that changed during the run, an engine failure.
[[nodiscard]] std::expected<Comparison, std::string> compare_sources(const Engine& engine,
                                                                     const CompareOptions& options,
                                                                     ComparisonNeeds needs, const ThreadBudget& budget,
                                                                     Progress& progress);

}  // namespace tessil::cli
