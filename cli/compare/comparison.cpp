#include "cli/compare/comparison.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "cli/compare/parallel_for.h"

namespace tessil::cli {
namespace {

std::expected<std::vector<BaseFile>, std::string> read_base_files(const Engine& engine,
                                                                  const std::vector<std::string>& operands,
                                                                  const std::vector<std::string>& include) {
  auto found = find_source_files({.paths = operands, .include = include, .by_folder = false});
  if (!found) return std::unexpected("--base: " + found.error());
  std::vector<BaseFile> base;
  for (const FoundFile& file : *found) {
    auto text = read_comparable_source(file.path);
    if (!text) return std::unexpected("cannot use the starter file '" + file.path + "': " + text.error().message);
    auto traced = engine.trace(*text);
    if (!traced) return std::unexpected("cannot encode '" + file.path + "': " + std::string(traced.error().code()));
    base.push_back({file.path, text->size(), sha256(*text), traced->encoding.token_count, *std::move(text)});
  }
  return base;
}

std::filesystem::path resolved(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::weakly_canonical(path, ignored);
}

std::unordered_set<std::uint64_t> starter_grams(const Engine& engine, const std::vector<BaseFile>& base) {
  std::unordered_set<std::uint64_t> grams;
  for (const BaseFile& file : base) {
    // Traced again only for its tokens: base files are few.
    const auto traced = engine.trace(file.text);
    if (!traced) continue;
    const KeyedTokens keyed = key_tokens(traced->tokens);
    grams.insert(keyed.grams.begin(), keyed.grams.end());
  }
  return grams;
}

// The file pairs of a listed submission pair, best first (ties by file
// order), at most kMaxFilePairsShown of them: a bounded heap, since two large
// folders hold millions of file pairs.
std::vector<ScoredPair> file_pairs_of(const Engine& engine, const std::vector<SourceRecord>& records,
                                      const std::vector<Submission>& submissions, const ScoredPair& pair) {
  const auto better = [](const ScoredPair& x, const ScoredPair& y) {
    if (x.output.score != y.output.score) return x.output.score > y.output.score;
    return std::pair(x.file_a, x.file_b) < std::pair(y.file_a, y.file_b);
  };
  std::vector<ScoredPair> best;  // a heap whose front is the worst kept
  best.reserve(kMaxFilePairsShown);
  for (const std::uint32_t file_a : submissions[pair.a].files) {
    for (const std::uint32_t file_b : submissions[pair.b].files) {
      const auto output = engine.score(records[file_a].encoding, records[file_b].encoding);
      if (!output) continue;  // scored without failure moments before
      const ScoredPair files{pair.a, pair.b, file_a, file_b, *output};
      if (best.size() < kMaxFilePairsShown) {
        best.push_back(files);
        std::push_heap(best.begin(), best.end(), better);
      } else if (better(files, best.front())) {
        std::pop_heap(best.begin(), best.end(), better);
        best.back() = files;
        std::push_heap(best.begin(), best.end(), better);
      }
    }
  }
  std::sort_heap(best.begin(), best.end(), better);
  return best;
}

// The texts of the files the listed pairs name, read again and checked
// against the digest of the first reading.
std::expected<std::map<std::uint32_t, std::string>, std::string> reread_listed(const std::vector<SourceRecord>& records,
                                                                               const std::vector<ScoredPair>& listed,
                                                                               const ThreadBudget& budget) {
  std::set<std::uint32_t> wanted;
  for (const ScoredPair& pair : listed) wanted.insert({pair.file_a, pair.file_b});
  const std::vector<std::uint32_t> ids(wanted.begin(), wanted.end());
  std::vector<std::expected<std::string, std::string>> texts(ids.size(), std::unexpected(std::string()));
  parallel_for(budget.threads_for(ids.size(), 32), ids.size(), [&](std::size_t, std::size_t i) {
    const SourceRecord& record = records[ids[i]];
    auto text = read_comparable_source(record.path);
    if (!text || sha256(*text) != record.sha256) {
      texts[i] = std::unexpected("'" + record.path + "' changed while it was compared; run the comparison again");
    } else {
      texts[i] = *std::move(text);
    }
  });
  std::map<std::uint32_t, std::string> sources;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (!texts[i]) return std::unexpected(texts[i].error());
    sources.emplace(ids[i], *std::move(texts[i]));
  }
  return sources;
}

// Texts of the listed pairs' files prepared at once, at most this much of
// them (a prepared file takes about twelve times its size).
constexpr std::size_t kEvidenceBatchBytes = std::size_t{4} << 20;

// The listed pairs in batches of consecutive pairs whose files' texts fit
// kEvidenceBatchBytes (a pair larger than that is a batch of its own).
std::vector<std::vector<std::size_t>> evidence_batches(const std::vector<ScoredPair>& listed,
                                                       const std::map<std::uint32_t, std::string>& sources) {
  std::vector<std::vector<std::size_t>> batches(1);
  std::set<std::uint32_t> held;
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < listed.size(); ++i) {
    std::size_t added = 0;
    for (const std::uint32_t file : {listed[i].file_a, listed[i].file_b}) {
      if (!held.contains(file)) added += sources.at(file).size();
    }
    if (!batches.back().empty() && bytes + added > kEvidenceBatchBytes) {
      batches.emplace_back();
      held.clear();
      bytes = 0;
    }
    for (const std::uint32_t file : {listed[i].file_a, listed[i].file_b}) {
      if (held.insert(file).second) bytes += sources.at(file).size();
    }
    batches.back().push_back(i);
  }
  return batches;
}

// The evidence of every listed pair: each batch's files prepared once, in
// parallel, then its pairs, in parallel.
std::expected<std::vector<PairEvidence>, std::string> gather_evidence(
    const Engine& engine, const std::vector<ScoredPair>& listed, const std::map<std::uint32_t, std::string>& sources,
    const std::unordered_set<std::uint64_t>& grams, const ThreadBudget& budget, TrigramCaches& caches,
    Progress& progress) {
  std::vector<std::expected<PairEvidence, std::string>> evidence(listed.size(), std::unexpected(std::string()));
  progress.begin("gathering evidence", listed.size());
  for (const std::vector<std::size_t>& batch : evidence_batches(listed, sources)) {
    std::set<std::uint32_t> wanted;
    for (const std::size_t i : batch) wanted.insert({listed[i].file_a, listed[i].file_b});
    const std::vector<std::uint32_t> files(wanted.begin(), wanted.end());
    std::vector<std::expected<EvidenceSource, std::string>> prepared(files.size(), std::unexpected(std::string()));
    const std::size_t threads = budget.threads_for(files.size(), 16);
    const std::span<inference::TrigramCache> cache = caches.for_threads(threads);
    parallel_for(threads, files.size(), [&](std::size_t worker, std::size_t f) {
      prepared[f] = prepare_evidence_source(engine, sources.at(files[f]), grams, &cache[worker]);
    });
    const auto source_of = [&](std::uint32_t file) -> const std::expected<EvidenceSource, std::string>& {
      return prepared[static_cast<std::size_t>(std::lower_bound(files.begin(), files.end(), file) - files.begin())];
    };
    parallel_for(budget.threads_for(batch.size(), 32), batch.size(), [&](std::size_t, std::size_t k) {
      const std::size_t i = batch[k];
      const auto& a = source_of(listed[i].file_a);
      const auto& b = source_of(listed[i].file_b);
      if (!a || !b) {
        evidence[i] = std::unexpected("cannot trace a listed pair: " + (a ? b.error() : a.error()));
      } else {
        evidence[i] = pair_evidence(engine, *a, *b);
      }
      progress.advance();
    });
  }
  std::vector<PairEvidence> gathered;
  gathered.reserve(listed.size());
  for (auto& item : evidence) {
    if (!item) return std::unexpected(item.error());
    gathered.push_back(*std::move(item));
  }
  return gathered;
}

}  // namespace

std::size_t Comparison::usable_files() const noexcept {
  return static_cast<std::size_t>(
      std::count_if(records.begin(), records.end(), [](const SourceRecord& r) { return r.usable(); }));
}

std::expected<Comparison, std::string> compare_sources(const Engine& engine, const CompareOptions& options,
                                                       ComparisonNeeds needs, const ThreadBudget& budget,
                                                       Progress& progress) {
  Comparison run;
  run.options = options;
  run.threshold = engine.threshold();
  run.rule = listing_rule(options, run.threshold);

  auto base = read_base_files(engine, options.base, options.include);
  if (!base) return std::unexpected(base.error());
  run.base = *std::move(base);

  std::vector<std::string> folders;
  auto found =
      find_source_files({.paths = options.paths, .include = options.include, .by_folder = options.by_folder}, &folders);
  if (!found) return std::unexpected(found.error());
  // Starter code is never a submission of its own, even inside a PATH.
  std::set<std::filesystem::path> starter_paths;
  for (const BaseFile& file : run.base) starter_paths.insert(resolved(file.path));
  std::erase_if(*found, [&](const FoundFile& file) { return starter_paths.contains(resolved(file.path)); });

  TrigramCaches caches(engine.model().parameters());
  auto records = read_and_encode(engine, *found, budget, caches, progress);
  if (!records) return std::unexpected(records.error());
  run.records = *std::move(records);
  run.submissions = group_submissions(run.records);
  std::set<std::string_view> compared;
  for (const Submission& submission : run.submissions) compared.insert(submission.name);
  for (std::string& folder : folders) {
    if (!compared.contains(folder)) run.empty_submissions.push_back(std::move(folder));
  }
  if (run.submissions.size() < 2) {
    return std::unexpected("fewer than two usable " + std::string(options.by_folder ? "submissions" : "files") +
                           " to compare (" + std::to_string(run.usable_files()) + " usable of " +
                           std::to_string(run.records.size()) + " found)");
  }

  auto ranking = rank_pairs(engine, run.records, run.submissions, run.rule, budget, progress);
  if (!ranking) return std::unexpected(ranking.error());
  run.ranking = *std::move(ranking);
  run.file_pairs.resize(run.ranking.listed.size());
  std::uint64_t listed_file_pairs = 0;
  for (const ScoredPair& pair : run.ranking.listed) {
    listed_file_pairs += run.submissions[pair.a].files.size() * run.submissions[pair.b].files.size();
  }
  const std::size_t file_pair_threads =
      std::min(run.ranking.listed.size(), budget.threads_for(listed_file_pairs, kFilePairsPerThread));
  parallel_for(file_pair_threads, run.ranking.listed.size(), [&](std::size_t, std::size_t i) {
    run.file_pairs[i] = file_pairs_of(engine, run.records, run.submissions, run.ranking.listed[i]);
  });
  if (!needs.evidence && !needs.sources) return run;

  auto sources = reread_listed(run.records, run.ranking.listed, budget);
  if (!sources) return std::unexpected(sources.error());
  if (needs.evidence) {
    auto evidence = gather_evidence(engine, run.ranking.listed, *sources, starter_grams(engine, run.base), budget,
                                    caches, progress);
    if (!evidence) return std::unexpected(evidence.error());
    run.evidence = *std::move(evidence);
  }
  if (needs.sources) run.sources = *std::move(sources);
  return run;
}

}  // namespace tessil::cli
