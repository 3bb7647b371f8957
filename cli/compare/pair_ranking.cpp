/*
 * Walks the index on several threads and folds what the workers gathered into one ranking. Each
 * worker fills its own Tally through its own Walk, so the counts need no lock. The merge uses
 * sums, maxima, set unions and a total order, none of which depend on which worker took which
 * submission.
 */
#include "cli/compare/pair_ranking.h"

#include <algorithm>
#include <map>

#include "cli/compare/similarity.h"
#include "cli/compare/top_n.h"
#include "cli/compare/union_find.h"

namespace tessil::cli {
namespace {

// The negated test sends NaN to bin 0 too; casting it to an integer would be undefined. 0.8 goes
// to bin 40, and 1.0, which would be bin 50, is held in bin 49.
std::size_t histogram_bin(double value) noexcept {
  if (!(value > 0.0)) return 0;
  return std::min(kHistogramBins - 1, static_cast<std::size_t>(value * kHistogramBins));
}

// The listing order as a type, so that the heap's comparisons are inlined:
// it runs for every pair that shares code.
struct RanksBefore {
  bool operator()(const RankedPair& x, const RankedPair& y) const noexcept { return ranks_before(x, y); }
};
using Highest = TopN<RankedPair, RanksBefore>;

// What one worker gathers over the submissions it walks.
struct Tally {
  Tally(std::size_t submissions, std::size_t limit, double threshold, const ListingRule& rule)
      : highest(limit, RanksBefore{}),
        quiet_below(std::min(threshold, rule.floor.value_or(threshold))),
        groups(submissions),
        edges(submissions),
        best(submissions) {}

  // Nearly every pair that shares code shares only a little of what many
  // hold: it is below every line, in the histogram's first bin, and not
  // good enough for a full listing. Such a pair is only counted, in a
  // register of the walk, for it is most of the pairs.
  [[nodiscard]] bool quiet(double similarity) const noexcept {
    // A pair that ties with the worst listed one is not quiet, since its shared count may still
    // rank it higher. With a limit of 0 the listing is full but empty, so worst() must not be
    // asked.
    return similarity < quiet_below && similarity * kHistogramBins < 1.0 && highest.full() &&
           (highest.items().empty() || similarity < highest.worst().similarity);
  }

  Highest highest;
  double quiet_below;
  std::array<std::uint64_t, kHistogramBins> histogram{};
  std::uint64_t pairs_sharing = 0;
  std::uint64_t at_or_above = 0;
  std::uint64_t at_or_above_floor = 0;
  UnionFind groups;
  std::vector<std::uint64_t> edges;  // pairs at or above the threshold, counted at their first submission
  std::vector<double> best;          // each submission's highest similarity at or above the threshold
};

void tally_pair(Tally& tally, const RankedPair& pair, double threshold, const ListingRule& rule) {
  ++tally.pairs_sharing;
  ++tally.histogram[histogram_bin(pair.similarity)];
  // Offered without a look at the floor: the rule's at_least can list pairs below it, which is
  // settled after the merge.
  tally.highest.offer(pair);
  if (rule.floor && pair.similarity >= *rule.floor) ++tally.at_or_above_floor;
  if (pair.similarity >= threshold) {
    ++tally.at_or_above;
    tally.groups.unite(pair.a, pair.b);
    // One end gets the edge but both get the maximum; counting at both ends would double a group's
    // pairs when they are summed.
    ++tally.edges[pair.a];
    for (const std::uint32_t s : {pair.a, pair.b}) tally.best[s] = std::max(tally.best[s], pair.similarity);
  }
}

std::vector<Group> collect_groups(std::vector<Tally>& tallies, std::size_t submissions) {
  UnionFind joined(submissions);
  std::vector<std::uint64_t> edges(submissions, 0);
  std::vector<double> best(submissions, 0.0);
  for (Tally& tally : tallies) {
    for (std::uint32_t s = 0; s < submissions; ++s) {
      // Joining each submission with its root in the worker's sets carries that worker's groups
      // over: 2-5 from one worker and 5-9 from another become 2, 5, 9.
      joined.unite(s, tally.groups.find(s));
      edges[s] += tally.edges[s];
      best[s] = std::max(best[s], tally.best[s]);
    }
  }
  std::map<std::uint32_t, Group> by_root;
  for (std::uint32_t s = 0; s < submissions; ++s) {
    Group& group = by_root[joined.find(s)];
    group.submissions.push_back(s);
    group.pairs += edges[s];
    group.max_similarity = std::max(group.max_similarity, best[s]);
  }
  std::vector<Group> groups;
  for (auto& [root, group] : by_root) {
    if (group.submissions.size() >= 2) groups.push_back(std::move(group));
  }
  std::sort(groups.begin(), groups.end(), [](const Group& x, const Group& y) {
    if (x.submissions.size() != y.submissions.size()) return x.submissions.size() > y.submissions.size();
    if (x.max_similarity != y.max_similarity) return x.max_similarity > y.max_similarity;
    // Groups share no submission, so their first members differ and the order is total.
    return x.submissions.front() < y.submissions.front();
  });
  return groups;
}

// A thread pays off over a few hundred submissions' postings.
constexpr std::size_t kSubmissionsPerThread = 256;

}  // namespace

std::vector<Submission> group_submissions(const std::vector<SourceRecord>& records) {
  std::map<std::string, std::vector<std::uint32_t>> by_name;
  for (std::uint32_t i = 0; i < records.size(); ++i) {
    // A submission without a usable record gets no entry, and so no index in the ranking.
    if (records[i].usable()) by_name[records[i].submission].push_back(i);
  }
  std::vector<Submission> submissions;
  for (auto& [name, files] : by_name) submissions.push_back({name, std::move(files)});
  return submissions;
}

Ranking rank_pairs(const FingerprintIndex& index, const ListingRule& rule, double threshold, const ThreadBudget& budget,
                   Progress& progress) {
  const auto n = static_cast<std::uint32_t>(index.submissions());
  const std::size_t workers = budget.threads_for(n, kSubmissionsPerThread);
  std::vector<Tally> tallies;
  std::vector<FingerprintIndex::Walk> walks;
  for (std::size_t w = 0; w < workers; ++w) {
    tallies.emplace_back(n, rule.limit, threshold, rule);
    walks.push_back(index.walker());
  }

  progress.begin("ranking pairs", n);
  parallel_for(workers, n, [&](std::size_t worker, std::size_t item) {
    const auto a = static_cast<std::uint32_t>(item);
    Tally& tally = tallies[worker];
    std::uint64_t quiet = 0;
    index.for_each_partner(a, walks[worker], [&](std::uint32_t b, SharedCode shared) {
      const RankedPair pair{a, b, index.similarity_of_submissions(a, b, shared), shared.fingerprints};
      if (tally.quiet(pair.similarity)) {
        ++quiet;
      } else {
        tally_pair(tally, pair, threshold, rule);
      }
    });
    // Quiet pairs lie below the threshold and any floor, so these two counts are all they owe.
    tally.pairs_sharing += quiet;
    tally.histogram[0] += quiet;
    progress.advance();
  });

  Ranking ranking;
  // Widened before the product, which passes 32 bits early: 100,000 submissions make about 5
  // billion pairs.
  ranking.pairs = static_cast<std::uint64_t>(n) * (n > 0 ? n - 1 : 0) / 2;
  std::vector<RankedPair> highest;
  for (Tally& tally : tallies) {
    ranking.pairs_sharing += tally.pairs_sharing;
    ranking.at_or_above_threshold += tally.at_or_above;
    ranking.at_or_above_floor += tally.at_or_above_floor;
    for (std::size_t i = 0; i < kHistogramBins; ++i) ranking.histogram[i] += tally.histogram[i];
    highest.insert(highest.end(), tally.highest.items().begin(), tally.highest.items().end());
  }
  // The pairs the walk did not visit share nothing and go to the first bin, so the bins add up to
  // `pairs`.
  ranking.histogram[0] += ranking.pairs - ranking.pairs_sharing;
  // Each worker kept its own best `limit` pairs, so the best of all are among them.
  std::sort(highest.begin(), highest.end(), ranks_before);
  if (highest.size() > rule.limit) highest.resize(rule.limit);
  for (std::size_t rank = 0; rank < highest.size(); ++rank) {
    // With at_least 10 and a floor of 0.2, the first 10 are listed whatever their similarity and
    // the rest need 0.2.
    if (rank < rule.at_least || !rule.floor || highest[rank].similarity >= *rule.floor) {
      ranking.listed.push_back(highest[rank]);
    }
  }
  ranking.groups = collect_groups(tallies, n);
  return ranking;
}

}  // namespace tessil::cli
