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
  std::uint64_t at_or_above_floor = 0;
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

void tally_pair(Tally& tally, const ScoredPair& pair, double threshold, const ListingRule& rule) {
  ++tally.pairs;
  ++tally.histogram[histogram_bin(pair.output.score)];
  keep_highest(tally.heap, pair, rule.limit);
  if (rule.floor && pair.output.score >= *rule.floor) ++tally.at_or_above_floor;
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

std::vector<ScoringSpan> plan_scoring(const std::vector<Submission>& submissions, std::uint64_t span_file_pairs) {
  const auto n = static_cast<std::uint32_t>(submissions.size());
  std::vector<ScoringSpan> spans;
  span_file_pairs = std::max<std::uint64_t>(1, span_file_pairs);
  for (std::uint32_t a = 0; a + 1 < n; ++a) {
    const std::uint64_t row_files = submissions[a].files.size();
    ScoringSpan span{.a = a, .b_begin = a + 1, .b_end = a + 1, .file_pairs = 0};
    for (std::uint32_t b = a + 1; b < n; ++b) {
      const std::uint64_t cost = row_files * submissions[b].files.size();
      if (span.b_end > span.b_begin && span.file_pairs + cost > span_file_pairs) {
        spans.push_back(span);
        span = {.a = a, .b_begin = b, .b_end = b, .file_pairs = 0};
      }
      span.b_end = b + 1;
      span.file_pairs += cost;
    }
    spans.push_back(span);
  }
  // The costliest first, so that no thread is left with a long one at the end.
  std::stable_sort(spans.begin(), spans.end(),
                   [](const ScoringSpan& x, const ScoringSpan& y) { return x.file_pairs > y.file_pairs; });
  return spans;
}

std::expected<Ranking, std::string> rank_pairs(const Engine& engine, const std::vector<SourceRecord>& records,
                                               const std::vector<Submission>& submissions, const ListingRule& rule,
                                               const ThreadBudget& budget, Progress& progress) {
  const auto n = static_cast<std::uint32_t>(submissions.size());
  const double threshold = engine.threshold();
  const std::vector<ScoringSpan> spans = plan_scoring(submissions, kFilePairsPerSpan);
  std::uint64_t file_pairs = 0;
  for (const ScoringSpan& span : spans) file_pairs += span.file_pairs;
  const std::size_t workers = std::min(spans.size(), budget.threads_for(file_pairs, kFilePairsPerThread));
  std::vector<Tally> tallies;
  for (std::size_t w = 0; w < workers; ++w) tallies.emplace_back(n);

  progress.begin("scoring pairs", static_cast<std::uint64_t>(n) * (n > 0 ? n - 1 : 0) / 2);
  parallel_for(workers, spans.size(), [&](std::size_t worker, std::size_t item) {
    Tally& tally = tallies[worker];
    if (tally.failure) return;
    const ScoringSpan& span = spans[item];
    for (std::uint32_t b = span.b_begin; b < span.b_end; ++b) {
      auto pair = score_submissions(engine, records, submissions, span.a, b);
      if (!pair) {
        tally.failure = pair.error();
        return;
      }
      tally_pair(tally, *pair, threshold, rule);
    }
    tally.file_pairs += span.file_pairs;
    progress.advance(span.b_end - span.b_begin);
  });

  Ranking ranking;
  std::vector<ScoredPair> highest;
  for (Tally& tally : tallies) {
    if (tally.failure) return std::unexpected(*tally.failure);
    ranking.pairs_scored += tally.pairs;
    ranking.file_pairs_scored += tally.file_pairs;
    ranking.at_or_above_threshold += tally.at_or_above;
    ranking.at_or_above_floor += tally.at_or_above_floor;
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
