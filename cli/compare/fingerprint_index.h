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
  // What two files or two submissions hold in all, task-forced code included.
  [[nodiscard]] WholeCode whole_by_files(std::uint32_t file_a, std::uint32_t file_b) const noexcept;
  [[nodiscard]] WholeCode whole_by_submissions(std::uint32_t a, std::uint32_t b) const noexcept;

  // The similarity of submissions a and b that share `shared`
  // (similarity.h); their whole code is intersected only when they may be
  // nearly the same.
  [[nodiscard]] double similarity_of_submissions(std::uint32_t a, std::uint32_t b, SharedCode shared) const noexcept {
    const std::uint32_t all_a = submission_all_[a];
    const std::uint32_t all_b = submission_all_[b];
    const std::uint32_t kept_a = submission_kept_[a];
    const std::uint32_t kept_b = submission_kept_[b];
    if (!may_be_nearly_the_same({all_a, all_b, 0}, shared.fingerprints, all_a - kept_a, all_b - kept_b)) {
      return similarity(shared, kept_a, kept_b);
    }
    return similarity(shared, kept_a, kept_b, whole_by_submissions(a, b));
  }

  // Scratch space of one thread walking the postings: per submission, the
  // fingerprints shared and their distinct weight (saturating at
  // kDistinctCap, so 16 bits hold it), and where the walked submission's
  // postings have got to. Partners are taken `block` submissions at a time,
  // so that the part of the counts being added to stays in the core's cache.
  struct Cursor {
    const std::uint32_t* next;
    const std::uint32_t* end;
    std::uint32_t weight;
  };
  struct Walk {
    std::vector<std::uint32_t> counts;
    std::vector<std::uint16_t> distinct;
    std::vector<std::uint32_t> touched;
    std::vector<Cursor> cursors;
    std::uint32_t block;
  };
  // 32,768 partners: 192 KB of counts and weights, within a core's L2
  // cache (blocks of 4,096 to 65,536 measured alike on 100,000 files).
  static constexpr std::uint32_t kWalkBlock = 1U << 15;
  [[nodiscard]] Walk walker(std::uint32_t block = kWalkBlock) const {
    return {std::vector<std::uint32_t>(submissions(), 0),
            std::vector<std::uint16_t>(submissions(), 0),
            {},
            {},
            std::max<std::uint32_t>(block, 1)};
  }

  // Calls `partner(b, shared)` for every submission b > a sharing at least
  // one kept fingerprint with a, b ascending, `shared` what they share.
  template <typename Partner>
  void for_each_partner(std::uint32_t a, Walk& walk, Partner&& partner) const {
    const auto n = static_cast<std::uint32_t>(walk.counts.size());
    // Postings are ascending: only the submissions after a.
    std::size_t visits = 0;
    walk.cursors.clear();
    for (const std::uint32_t id : prints_of_submission(a)) {
      if (forced_[id]) continue;
      const std::span<const std::uint32_t> holders = holders_of(id);
      const std::uint32_t* first = std::upper_bound(holders.data(), holders.data() + holders.size(), a);
      if (first == holders.data() + holders.size()) continue;
      walk.cursors.push_back(
          {first, holders.data() + holders.size(), distinct_weight(static_cast<std::uint32_t>(holders.size()))});
      visits += static_cast<std::size_t>(holders.data() + holders.size() - first);
    }
    const auto take = [&](std::uint32_t b) {
      const SharedCode shared{walk.counts[b], walk.distinct[b]};
      walk.counts[b] = 0;
      walk.distinct[b] = 0;
      return shared;
    };
    // Ascending order: by sorting the partners when they can only be few,
    // else by scanning the counts, cheaper than sorting most of them.
    if (visits * 16 < n - a) {
      for (Cursor& cursor : walk.cursors) {
        add_until(walk, cursor, n, [&](std::uint32_t b) { walk.touched.push_back(b); });
      }
      std::sort(walk.touched.begin(), walk.touched.end());
      for (const std::uint32_t b : walk.touched) partner(b, take(b));
      walk.touched.clear();
      return;
    }
    for (std::uint32_t low = a + 1; low < n; low += std::min(walk.block, n - low)) {
      const std::uint32_t high = low + std::min(walk.block, n - low);
      for (Cursor& cursor : walk.cursors) add_until(walk, cursor, high, [](std::uint32_t) {});
      for (std::uint32_t b = low; b < high; ++b) {
        if (walk.counts[b] != 0) partner(b, take(b));
      }
    }
  }

 private:
  [[nodiscard]] std::span<const std::uint32_t> prints_of_submission(std::uint32_t s) const noexcept;

  static_assert(kDistinctCap + kDistinctUnit <= UINT16_MAX, "the walk's saturating weight fits 16 bits");
  // Adds a's shared fingerprint to every holder before `high` the cursor
  // has not reached, calling `first_seen` for each partner newly counted.
  // The weight is 0 for a fingerprint that more than kDistinctUnit others
  // hold too, most of the walk in a large folder, which then leaves the
  // weights alone.
  template <typename FirstSeen>
  static void add_until(Walk& walk, Cursor& cursor, std::uint32_t high, FirstSeen&& first_seen) {
    const std::uint32_t* it = cursor.next;
    if (cursor.weight == 0) {
      for (; it != cursor.end && *it < high; ++it) {
        if (walk.counts[*it]++ == 0) first_seen(*it);
      }
    } else {
      for (; it != cursor.end && *it < high; ++it) {
        if (walk.counts[*it]++ == 0) first_seen(*it);
        std::uint16_t& distinct = walk.distinct[*it];
        distinct = static_cast<std::uint16_t>(std::min<std::uint32_t>(distinct + cursor.weight, kDistinctCap));
      }
    }
    cursor.next = it;
  }
  // The submissions holding a kept fingerprint, ascending.
  [[nodiscard]] std::span<const std::uint32_t> holders_of(std::uint32_t id) const noexcept {
    return {postings_.data() + offsets_[id], offsets_[id + 1] - offsets_[id]};
  }
  [[nodiscard]] SharedCode shared_between(std::span<const std::uint32_t> x,
                                          std::span<const std::uint32_t> y) const noexcept;
  [[nodiscard]] static WholeCode whole_between(std::span<const std::uint32_t> x,
                                               std::span<const std::uint32_t> y) noexcept;

  std::vector<std::vector<std::uint32_t>> file_prints_;        // sorted ids
  std::vector<std::vector<std::uint32_t>> submission_prints_;  // sorted ids; empty for a one-file submission
  static constexpr std::uint32_t kManyFiles = UINT32_MAX;
  std::vector<std::uint32_t> single_file_;  // the file of a one-file submission, else kManyFiles
  std::vector<std::uint32_t> submission_kept_;
  std::vector<std::uint32_t> submission_all_;  // its fingerprints, task-forced ones too
  std::vector<bool> forced_;                   // per distinct fingerprint
  std::vector<std::uint32_t> offsets_;         // postings of id i: postings_[offsets_[i] .. offsets_[i+1])
  std::vector<std::uint32_t> postings_;        // submissions, ascending per fingerprint; forced ones hold none
  std::vector<std::uint64_t> forced_hashes_;
};

}  // namespace tessil::cli
