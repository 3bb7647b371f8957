#include "cli/compare/pair_ranking.h"

#include <algorithm>
#include <map>
#include <optional>

#include "cli/compare/parallel_for.h"
#include "cli/compare/union_find.h"

namespace tessil::cli {
namespace {

std::size_t histogram_bin(double score) noexcept {
  if (!(score > 0.0)) return 0;
  return std::min(kHistogramBins - 1, static_cast<std::size_t>(score * kHistogramBins));
}

// What one worker gathers over the rows it scores.
struct Tally {
  explicit Tally(std::size_t submissions) : groups(submissions), edges(submissions), best(submissions) {}

  std::vector<ScoredPair> heap;  // the highest so far; front: the lowest of them
  std::array<std::uint64_t, kHistogramBins> histogram{};
  std::uint64_t pairs = 0;
  std::uint64_t file_pairs = 0;
  std::uint64_t at_or_above = 0;
  UnionFind groups;
  std::vector<std::uint64_t> edges;  // pairs at or above the threshold, counted at their first submission
  std::vector<double> best;          // each submission's highest score at or above the threshold
  std::optional<std::string> failure;
};

void keep_highest(std::vector<ScoredPair>& heap, const ScoredPair& pair, std::size_t limit) {
  if (heap.size() < limit) {
    heap.push_back(pair);
    std::push_heap(heap.begin(), heap.end(), ranks_before);
  } else if (ranks_before(pair, heap.front())) {
    std::pop_heap(heap.begin(), heap.end(), ranks_before);
    heap.back() = pair;
    std::push_heap(heap.begin(), heap.end(), ranks_before);
  }
}

void tally_pair(Tally& tally, const ScoredPair& pair, double threshold, std::size_t limit) {
  ++tally.pairs;
  ++tally.histogram[histogram_bin(pair.output.score)];
  keep_highest(tally.heap, pair, limit);
  if (pair.output.score >= threshold) {
    ++tally.at_or_above;
    tally.groups.unite(pair.a, pair.b);
    ++tally.edges[pair.a];
    for (const std::uint32_t s : {pair.a, pair.b}) tally.best[s] = std::max(tally.best[s], pair.output.score);
  }
}

std::vector<Group> collect_groups(std::vector<Tally>& tallies, std::size_t submissions) {
  UnionFind joined(submissions);
  std::vector<std::uint64_t> edges(submissions, 0);
  std::vector<double> best(submissions, 0.0);
  for (Tally& tally : tallies) {
    for (std::uint32_t s = 0; s < submissions; ++s) {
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
    group.max_score = std::max(group.max_score, best[s]);
  }
  std::vector<Group> groups;
  for (auto& [root, group] : by_root) {
    if (group.submissions.size() >= 2) groups.push_back(std::move(group));
  }
  std::sort(groups.begin(), groups.end(), [](const Group& x, const Group& y) {
    if (x.submissions.size() != y.submissions.size()) return x.submissions.size() > y.submissions.size();
    if (x.max_score != y.max_score) return x.max_score > y.max_score;
    return x.submissions.front() < y.submissions.front();
  });
  return groups;
}

}  // namespace

std::vector<Submission> group_submissions(const std::vector<SourceRecord>& records) {
  std::map<std::string, std::vector<std::uint32_t>> by_name;
  for (std::uint32_t i = 0; i < records.size(); ++i) {
    if (records[i].usable()) by_name[records[i].submission].push_back(i);
  }
  std::vector<Submission> submissions;
  for (auto& [name, files] : by_name) submissions.push_back({name, std::move(files)});
  return submissions;
}

bool ranks_before(const ScoredPair& x, const ScoredPair& y) noexcept {
  if (x.output.score != y.output.score) return x.output.score > y.output.score;
  if (x.a != y.a) return x.a < y.a;
  return x.b < y.b;
}

std::expected<ScoredPair, std::string> score_submissions(const Engine& engine, const std::vector<SourceRecord>& records,
                                                         const std::vector<Submission>& submissions, std::uint32_t a,
                                                         std::uint32_t b) {
  std::optional<ScoredPair> best;
  for (const std::uint32_t file_a : submissions[a].files) {
    for (const std::uint32_t file_b : submissions[b].files) {
      const auto output = engine.score(records[file_a].encoding, records[file_b].encoding);
      if (!output) {
        return std::unexpected("cannot score '" + records[file_a].path + "' with '" + records[file_b].path +
                               "': " + std::string(output.error().code()));
      }
      if (!best || output->score > best->output.score) best = ScoredPair{a, b, file_a, file_b, *output};
    }
  }
  return *best;
}

std::expected<Ranking, std::string> rank_pairs(const Engine& engine, const std::vector<SourceRecord>& records,
                                               const std::vector<Submission>& submissions, const ListingRule& rule,
                                               const ThreadBudget& budget, Progress& progress) {
  const auto n = static_cast<std::uint32_t>(submissions.size());
  const std::size_t rows = n > 0 ? n - 1 : 0;
  const double threshold = engine.threshold();
  std::vector<Tally> tallies;
  // A thread is worth starting for half a million pair scores; a row holds
  // n / 2 of them on average.
  constexpr std::size_t kPairsPerThread = 500'000;
  const std::size_t rows_per_thread = std::max<std::size_t>(1, kPairsPerThread / std::max<std::size_t>(1, n / 2));
  const std::size_t workers = budget.threads_for(rows, rows_per_thread);
  for (std::size_t w = 0; w < workers; ++w) tallies.emplace_back(n);

  progress.begin("scoring pairs", static_cast<std::uint64_t>(n) * rows / 2);
  // Row a holds the pairs (a, a+1..n-1): long rows first keeps the threads
  // busy to the end.
  parallel_for(workers, rows, [&](std::size_t worker, std::size_t row) {
    Tally& tally = tallies[worker];
    if (tally.failure) return;
    const auto a = static_cast<std::uint32_t>(row);
    for (std::uint32_t b = a + 1; b < n; ++b) {
      auto pair = score_submissions(engine, records, submissions, a, b);
      if (!pair) {
        tally.failure = pair.error();
        return;
      }
      tally.file_pairs += submissions[a].files.size() * submissions[b].files.size();
      tally_pair(tally, *pair, threshold, rule.limit);
    }
    progress.advance(n - 1 - a);
  });

  Ranking ranking;
  std::vector<ScoredPair> highest;
  for (Tally& tally : tallies) {
    if (tally.failure) return std::unexpected(*tally.failure);
    ranking.pairs_scored += tally.pairs;
    ranking.file_pairs_scored += tally.file_pairs;
    ranking.at_or_above_threshold += tally.at_or_above;
    for (std::size_t i = 0; i < kHistogramBins; ++i) ranking.histogram[i] += tally.histogram[i];
    highest.insert(highest.end(), tally.heap.begin(), tally.heap.end());
  }
  std::sort(highest.begin(), highest.end(), ranks_before);
  if (highest.size() > rule.limit) highest.resize(rule.limit);
  for (std::size_t rank = 0; rank < highest.size(); ++rank) {
    if (rank < rule.at_least || !rule.floor || highest[rank].output.score >= *rule.floor) {
      ranking.listed.push_back(highest[rank]);
    }
  }
  ranking.groups = collect_groups(tallies, n);
  return ranking;
}

}  // namespace tessil::cli
