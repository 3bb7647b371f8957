/*
 * Builds the index in passes that depend on each other, then answers what two files or submissions
 * share. Every distinct hash gets its rank in sorted order as its id, so lists of ids stay sorted
 * and can be intersected by one linear walk. Counting the submissions that hold each id decides
 * which ids are task-forced, and the rest get postings laid out in one flat array. The queries
 * only read the finished index.
 */
#include "cli/compare/fingerprint_index.h"

#include <cmath>

namespace tessil::cli {
namespace {

// Distinct hashes are found a partition of the hash space at a time, so
// that no second copy of every file's hashes is ever held.
constexpr unsigned kPartitionBits = 8;
constexpr std::size_t kPartitions = std::size_t{1} << kPartitionBits;

// The partition number becomes the top 8 bits of the hash: partition 3 starts at
// 0x0300000000000000.
std::uint64_t partition_start(std::size_t partition) noexcept {
  return static_cast<std::uint64_t>(partition) << (64 - kPartitionBits);
}

std::span<const std::uint64_t> in_partition(const std::vector<std::uint64_t>& sorted, std::size_t partition) {
  const auto first = std::lower_bound(sorted.begin(), sorted.end(), partition_start(partition));
  // The last partition has no successor to ask for: 256 shifted by 56 bits wraps to 0, which would
  // put the end before the start.
  const auto last = partition + 1 == kPartitions
                        ? sorted.end()
                        : std::lower_bound(first, sorted.end(), partition_start(partition + 1));
  return {first, last};
}

// Partitions are cut by the top bits, so joining them in order gives one sorted list without a
// final merge. Equal hashes fall into the same partition, so removing repeats within each is
// enough.
std::vector<std::uint64_t> distinct_hashes(const std::vector<std::vector<std::uint64_t>>& file_hashes,
                                           const ThreadBudget& budget) {
  std::vector<std::vector<std::uint64_t>> parts(kPartitions);
  parallel_for(budget.threads_for(kPartitions, 16), kPartitions, [&](std::size_t, std::size_t p) {
    std::vector<std::uint64_t>& part = parts[p];
    for (const auto& hashes : file_hashes) {
      const auto range = in_partition(hashes, p);
      part.insert(part.end(), range.begin(), range.end());
    }
    std::sort(part.begin(), part.end());
    part.erase(std::unique(part.begin(), part.end()), part.end());
    part.shrink_to_fit();
  });
  std::size_t total = 0;
  for (const auto& part : parts) total += part.size();
  std::vector<std::uint64_t> distinct;
  distinct.reserve(total);
  for (auto& part : parts) {
    distinct.insert(distinct.end(), part.begin(), part.end());
    // Frees each partition as soon as it is copied, so the parts and the joined list are not both
    // held in full at the end.
    std::vector<std::uint64_t>().swap(part);
  }
  return distinct;
}

std::vector<std::uint32_t> merged(const std::vector<std::vector<std::uint32_t>>& lists,
                                  const std::vector<std::uint32_t>& files) {
  std::vector<std::uint32_t> all;
  for (const std::uint32_t f : files) all.insert(all.end(), lists[f].begin(), lists[f].end());
  std::sort(all.begin(), all.end());
  all.erase(std::unique(all.begin(), all.end()), all.end());
  return all;
}

// Calls `common(id)` for every id in both sorted lists.
template <typename Common>
void for_each_common(std::span<const std::uint32_t> x, std::span<const std::uint32_t> y, Common&& common) {
  // Steps past the smaller id, and past both on a match, so the cost is the sum of the two
  // lengths. For 1, 4, 7 and 4, 5, 7 it reports 4 and 7. A list out of order would lose matches
  // silently.
  for (auto i = x.begin(), j = y.begin(); i != x.end() && j != y.end();) {
    if (*i < *j) {
      ++i;
    } else if (*j < *i) {
      ++j;
    } else {
      common(*i);
      ++i;
      ++j;
    }
  }
}

std::uint32_t count_kept(std::span<const std::uint32_t> ids, const std::vector<bool>& forced) noexcept {
  return static_cast<std::uint32_t>(
      std::count_if(ids.begin(), ids.end(), [&](std::uint32_t id) { return !forced[id]; }));
}

}  // namespace

FingerprintIndex FingerprintIndex::build(std::vector<std::vector<std::uint64_t>>& file_hashes,
                                         const std::vector<std::vector<std::uint32_t>>& submission_files,
                                         double task_forced_share, const ThreadBudget& budget) {
  FingerprintIndex index;
  const std::vector<std::uint64_t> distinct = distinct_hashes(file_hashes, budget);

  index.file_prints_.resize(file_hashes.size());
  parallel_for(budget.threads_for(file_hashes.size(), 256), file_hashes.size(), [&](std::size_t, std::size_t f) {
    std::vector<std::uint32_t>& ids = index.file_prints_[f];
    ids.reserve(file_hashes[f].size());
    // A file's hashes ascend, so each search can start where the last ended, and the ids come out
    // ascending too. With distinct hashes 10, 20, 30, a file holding 10 and 30 gets ids 0 and 2.
    auto from = distinct.begin();
    for (const std::uint64_t hash : file_hashes[f]) {
      from = std::lower_bound(from, distinct.end(), hash);
      ids.push_back(static_cast<std::uint32_t>(from - distinct.begin()));
    }
    std::vector<std::uint64_t>().swap(file_hashes[f]);
  });

  const std::size_t n = submission_files.size();
  index.submission_prints_.resize(n);
  index.single_file_.resize(n, kManyFiles);
  for (std::size_t s = 0; s < n; ++s) {
    // A one-file submission points at its file's list instead of copying it. Any other count, zero
    // included, gets a merged list in which an id found in several files appears once, so it
    // counts as one holder below.
    if (submission_files[s].size() == 1) {
      index.single_file_[s] = submission_files[s].front();
    } else {
      index.submission_prints_[s] = merged(index.file_prints_, submission_files[s]);
    }
  }

  // Document frequency by submission decides what the task forces.
  std::vector<std::uint32_t> holders(distinct.size() + 1, 0);
  for (std::uint32_t s = 0; s < n; ++s) {
    for (const std::uint32_t id : index.prints_of_submission(s)) ++holders[id];
  }
  // With a share of 0.2, 100 submissions give a limit of 20, so 21 holders force a fingerprint.
  // With 10 the floor of 4 applies, so it takes 5, and with 4 or fewer nothing can be forced.
  const double limit =
      std::max(task_forced_share * static_cast<double>(n), static_cast<double>(kMinTaskForcedSubmissions) - 1.0);
  index.forced_.assign(distinct.size(), false);
  // Ids are visited in ascending order of hash, which leaves forced_hashes_ sorted as its accessor
  // promises.
  for (std::size_t id = 0; id < distinct.size(); ++id) {
    if (task_forced_share < 1.0 && static_cast<double>(holders[id]) > limit) {
      index.forced_[id] = true;
      index.forced_hashes_.push_back(distinct[id]);
      holders[id] = 0;  // forced fingerprints need no postings
    }
  }

  // Running sums of the holder counts: counts 2, 0, 3 give offsets 0, 2, 2, 5. The extra last
  // entry lets holders_of read the end of the final id like that of any other.
  index.offsets_.assign(distinct.size() + 1, 0);
  std::uint32_t running = 0;
  for (std::size_t id = 0; id < distinct.size(); ++id) {
    index.offsets_[id] = running;
    running += holders[id];
  }
  index.offsets_[distinct.size()] = running;
  index.postings_.resize(running);
  // The next free place in each id's postings. Submissions are visited in ascending order, so
  // every posting list ends up ascending, which for_each_partner's search for holders after a
  // relies on.
  std::vector<std::uint32_t> filled(index.offsets_.begin(), index.offsets_.end() - 1);
  index.submission_kept_.resize(n, 0);
  index.submission_all_.resize(n, 0);
  for (std::uint32_t s = 0; s < n; ++s) {
    index.submission_all_[s] = static_cast<std::uint32_t>(index.prints_of_submission(s).size());
    for (const std::uint32_t id : index.prints_of_submission(s)) {
      if (index.forced_[id]) continue;
      index.postings_[filled[id]++] = s;
      ++index.submission_kept_[s];
    }
  }
  return index;
}

// The span points into the index's own lists, so it must not outlive the index.
std::span<const std::uint32_t> FingerprintIndex::prints_of_submission(std::uint32_t s) const noexcept {
  if (single_file_[s] != kManyFiles) return file_prints_[single_file_[s]];
  return submission_prints_[s];
}

// Counted anew at each call by walking the file's list, unlike the stored count of a submission.
std::uint32_t FingerprintIndex::file_kept(std::uint32_t file) const noexcept {
  return count_kept(file_prints_[file], forced_);
}

SharedCode FingerprintIndex::shared_between(std::span<const std::uint32_t> x,
                                            std::span<const std::uint32_t> y) const noexcept {
  SharedCode shared;
  for_each_common(x, y, [&](std::uint32_t id) {
    // The weight depends on how many submissions hold the fingerprint in the whole run, not just
    // on the two compared. Forced ids are passed over first, as their postings are empty and would
    // give a holder count of 0.
    if (!forced_[id]) add_shared(shared, distinct_weight(static_cast<std::uint32_t>(holders_of(id).size())));
  });
  return shared;
}

// Works on ids alone, with no look at forced_: lists of 50 and 40 ids with 30 in common give 50,
// 40 and 30, task-forced ones included.
WholeCode FingerprintIndex::whole_between(std::span<const std::uint32_t> x, std::span<const std::uint32_t> y) noexcept {
  WholeCode whole{static_cast<std::uint32_t>(x.size()), static_cast<std::uint32_t>(y.size()), 0};
  for_each_common(x, y, [&](std::uint32_t) { ++whole.shared; });
  return whole;
}

WholeCode FingerprintIndex::whole_by_files(std::uint32_t file_a, std::uint32_t file_b) const noexcept {
  return whole_between(file_prints_[file_a], file_prints_[file_b]);
}

WholeCode FingerprintIndex::whole_by_submissions(std::uint32_t a, std::uint32_t b) const noexcept {
  return whole_between(prints_of_submission(a), prints_of_submission(b));
}

SharedCode FingerprintIndex::shared_by_files(std::uint32_t file_a, std::uint32_t file_b) const noexcept {
  return shared_between(file_prints_[file_a], file_prints_[file_b]);
}

SharedCode FingerprintIndex::shared_by_submissions(std::uint32_t a, std::uint32_t b) const noexcept {
  return shared_between(prints_of_submission(a), prints_of_submission(b));
}

}  // namespace tessil::cli
