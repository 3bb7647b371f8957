// The inverted index of a comparison: every submission's fingerprints
// (winnowed grams of canonical keys, fingerprints.h, starter code already
// taken out), the fingerprints the task forces on nearly everyone, and for
// each kept fingerprint the submissions holding it. A pair that shares no
// kept fingerprint has similarity 0 by construction, so candidate pairs are
// found by walking postings: the work grows with the code submissions share,
// not with the square of their number.
//
// Memory: a fingerprint of a file is a 32-bit id into the run's table of
// distinct 64-bit hashes, held once in its file's list and once in a posting.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "cli/compare/parallel_for.h"
#include "cli/compare/similarity.h"

namespace tessil::cli {

// Fingerprints held by more than this share of the submissions (and by at
// least kMinTaskForcedSubmissions) are code the task forces: treated like
// starter code. A share of 1 keeps every fingerprint.
inline constexpr double kDefaultTaskForcedShare = 0.2;
// So that a handful of submissions never loses what two of them share.
inline constexpr std::uint32_t kMinTaskForcedSubmissions = 5;

class FingerprintIndex {
 public:
  // `file_hashes[f]`: file f's fingerprint hashes, sorted, each once (emptied
  // here); `submission_files[s]`: submission s's files, ascending, every file
  // in at most one submission.
  [[nodiscard]] static FingerprintIndex build(std::vector<std::vector<std::uint64_t>>& file_hashes,
                                              const std::vector<std::vector<std::uint32_t>>& submission_files,
                                              double task_forced_share, const ThreadBudget& budget);

  [[nodiscard]] std::size_t submissions() const noexcept { return submission_kept_.size(); }
  // Submission s's kept fingerprints: its files' fingerprints, each once,
  // those the task forces left out.
  [[nodiscard]] std::uint32_t kept(std::uint32_t submission) const noexcept { return submission_kept_[submission]; }
  // Distinct fingerprints in the run, and how many of them the task forces.
  [[nodiscard]] std::size_t fingerprints() const noexcept { return forced_.size(); }
  [[nodiscard]] std::size_t task_forced() const noexcept { return forced_hashes_.size(); }
  // The hashes of the task-forced fingerprints, sorted.
  [[nodiscard]] const std::vector<std::uint64_t>& task_forced_hashes() const noexcept { return forced_hashes_; }

  // Kept fingerprints of one file, and what a file pair shares.
  [[nodiscard]] std::uint32_t file_kept(std::uint32_t file) const noexcept;
  [[nodiscard]] SharedCode shared_by_files(std::uint32_t file_a, std::uint32_t file_b) const noexcept;
  // What two submissions share, by intersecting their lists (the index's
  // answer without the index: for checks).
  [[nodiscard]] SharedCode shared_by_submissions(std::uint32_t a, std::uint32_t b) const noexcept;

  // Scratch space of one thread walking the postings: per submission, the
  // fingerprints shared and their distinct weight (saturating at
  // kDistinctCap, so 16 bits hold it).
  struct Walk {
    std::vector<std::uint32_t> counts;
    std::vector<std::uint16_t> distinct;
    std::vector<std::uint32_t> touched;
  };
  [[nodiscard]] Walk walker() const {
    return {std::vector<std::uint32_t>(submissions(), 0), std::vector<std::uint16_t>(submissions(), 0), {}};
  }

  // Calls `partner(b, shared)` for every submission b > a sharing at least
  // one kept fingerprint with a, b ascending, `shared` what they share.
  template <typename Partner>
  void for_each_partner(std::uint32_t a, Walk& walk, Partner&& partner) const {
    const std::span<const std::uint32_t> prints = prints_of_submission(a);
    // Ascending order: by sorting the partners when they can only be few,
    // else by scanning the counts, cheaper than sorting most of them.
    std::size_t most = 0;
    for (const std::uint32_t id : prints) most += offsets_[id + 1] - offsets_[id];
    const bool few = most * 16 < walk.counts.size() - a;
    for (const std::uint32_t id : prints) {
      if (forced_[id]) continue;
      const std::span<const std::uint32_t> holders = holders_of(id);
      const std::uint32_t weight = distinct_weight(static_cast<std::uint32_t>(holders.size()));
      // Postings are ascending: only the submissions after a.
      for (auto it = std::upper_bound(holders.begin(), holders.end(), a); it != holders.end(); ++it) {
        if (walk.counts[*it]++ == 0 && few) walk.touched.push_back(*it);
        std::uint16_t& distinct = walk.distinct[*it];
        distinct = static_cast<std::uint16_t>(std::min<std::uint32_t>(distinct + weight, kDistinctCap));
      }
    }
    const auto take = [&](std::uint32_t b) {
      const SharedCode shared{walk.counts[b], walk.distinct[b]};
      walk.counts[b] = 0;
      walk.distinct[b] = 0;
      return shared;
    };
    if (few) {
      std::sort(walk.touched.begin(), walk.touched.end());
      for (const std::uint32_t b : walk.touched) partner(b, take(b));
      walk.touched.clear();
      return;
    }
    for (auto b = static_cast<std::uint32_t>(a + 1); b < walk.counts.size(); ++b) {
      if (walk.counts[b] != 0) partner(b, take(b));
    }
  }

 private:
  [[nodiscard]] std::span<const std::uint32_t> prints_of_submission(std::uint32_t s) const noexcept;

  static_assert(kDistinctCap + kDistinctUnit <= UINT16_MAX, "the walk's saturating weight fits 16 bits");
  // The submissions holding a kept fingerprint, ascending.
  [[nodiscard]] std::span<const std::uint32_t> holders_of(std::uint32_t id) const noexcept {
    return {postings_.data() + offsets_[id], offsets_[id + 1] - offsets_[id]};
  }
  [[nodiscard]] SharedCode shared_between(std::span<const std::uint32_t> x,
                                          std::span<const std::uint32_t> y) const noexcept;

  std::vector<std::vector<std::uint32_t>> file_prints_;        // sorted ids
  std::vector<std::vector<std::uint32_t>> submission_prints_;  // sorted ids; empty for a one-file submission
  static constexpr std::uint32_t kManyFiles = UINT32_MAX;
  std::vector<std::uint32_t> single_file_;  // the file of a one-file submission, else kManyFiles
  std::vector<std::uint32_t> submission_kept_;
  std::vector<bool> forced_;             // per distinct fingerprint
  std::vector<std::uint32_t> offsets_;   // postings of id i: postings_[offsets_[i] .. offsets_[i+1])
  std::vector<std::uint32_t> postings_;  // submissions, ascending per fingerprint; forced ones hold none
  std::vector<std::uint64_t> forced_hashes_;
};

}  // namespace tessil::cli
