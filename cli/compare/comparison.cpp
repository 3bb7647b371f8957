/*
 * Runs a whole comparison as one sequence of stages, each stopping the run with a one-line message
 * on failure. Starter files are read first, since their grams must be known before the submissions
 * are fingerprinted; the fingerprints then move into an index, which yields the ranked pairs. The
 * listed pairs alone go on to the costly work: their file pairs, the model's scores and the
 * evidence. Two numberings tie the stages together: files are named by record index, and
 * file_pairs and evidence follow the order of ranking.listed. Parallel stages write each result to
 * a slot of its own, so they need no locks.
 */
#include "cli/compare/comparison.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "cli/compare/archive_sources.h"
#include "cli/compare/fingerprint_index.h"
#include "cli/compare/parallel_for.h"
#include "cli/compare/similarity.h"
#include "cli/compare/source_rereading.h"
#include "cli/compare/top_n.h"

namespace tessil::cli {
namespace {

// Stricter than the reading of the PATHs, where a skipped file stays in the records with its
// reason: here one file that is skipped, unreadable or cannot be traced ends the run. Going on
// without it would let starter code count as shared between submissions.
std::expected<std::vector<BaseFile>, std::string> read_base_files(const Engine& engine, const CompareOptions& options) {
  auto found = find_sources({.paths = options.base, .include = options.include, .by_folder = false});
  if (!found) return std::unexpected("--base: " + found.error());
  std::vector<BaseFile> base;
  for (const FoundFile& file : *found) {
    if (file.skip) return std::unexpected("cannot use the starter file '" + file.path + "': " + file.skip->message);
    auto prepared = read_comparable_source(file, options.fallback_encoding);
    if (!prepared) {
      return std::unexpected("cannot use the starter file '" + file.path + "': " + prepared.error().message);
    }
    std::string& text = prepared->text;
    auto traced = engine.trace(text);
    if (!traced) return std::unexpected("cannot encode '" + file.path + "': " + std::string(traced.error().code()));
    // Braced initialisers run left to right, so the size and the digest are taken before the last
    // one moves the text away. The move must stay last.
    base.push_back({file.path, text.size(), sha256(text), traced->encoding.token_count, std::move(text)});
  }
  return base;
}

// Gives one spelling to a path, so that a relative path, an absolute one or a symlink to the same
// file compare equal. The weak form accepts a path whose last parts do not exist, and the
// error_code overload returns an empty path instead of throwing.
std::filesystem::path resolved(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::weakly_canonical(path, ignored);
}

// The union of the grams of all starter files: a gram found in any of them is taken out of every
// submission, whichever file it came from.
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

// Similarity decides, then the number of shared fingerprints: at equal similarity, a pair sharing
// 40 comes before one sharing 35. The file indices settle what is left, and as each pair is
// offered once, no two entries tie and the order is the same on every run.
bool file_pair_before(const FilePair& x, const FilePair& y) noexcept {
  if (x.similarity != y.similarity) return x.similarity > y.similarity;
  if (x.shared != y.shared) return x.shared > y.shared;
  return std::pair(x.file_a, x.file_b) < std::pair(y.file_a, y.file_b);
}

// The file pairs of a listed submission pair, best first (ties by file
// order), at most kMaxFilePairsShown of them: two large folders hold
// millions of file pairs.
std::vector<FilePair> file_pairs_of(const FingerprintIndex& index, const std::vector<Submission>& submissions,
                                    const RankedPair& pair) {
  TopN<FilePair, decltype(&file_pair_before)> best(kMaxFilePairsShown, &file_pair_before);
  for (const std::uint32_t file_a : submissions[pair.a].files) {
    for (const std::uint32_t file_b : submissions[pair.b].files) {
      const SharedCode shared = index.shared_by_files(file_a, file_b);
      const WholeCode whole = index.whole_by_files(file_a, file_b);
      // The closing empty braces leave the model's output at its default. score_file_pairs fills
      // it in later, so pairs that drop out of the best ones cost no model run.
      best.offer({file_a,
                  file_b,
                  similarity(shared, index.file_kept(file_a), index.file_kept(file_b), whole),
                  shared.fingerprints,
                  nearly_the_same(whole),
                  {}});
    }
  }
  return std::move(best).take_sorted();
}

// The model's whole-file score of every file pair shown: each file named
// encoded once, exactly as `analyze` encodes it.
std::expected<void, std::string> score_file_pairs(const Engine& engine, const std::vector<SourceRecord>& records,
                                                  std::vector<std::vector<FilePair>>& file_pairs,
                                                  std::string_view fallback_encoding, const ThreadBudget& budget,
                                                  TrigramCaches& caches) {
  std::set<std::uint32_t> wanted;
  std::set<std::uint32_t> members;  // read again with their archives, each archive once
  for (const auto& pairs : file_pairs) {
    for (const FilePair& pair : pairs) {
      for (const std::uint32_t file : {pair.file_a, pair.file_b}) {
        wanted.insert(file);
        if (!records[file].archive.empty()) members.insert(file);
      }
    }
  }
  auto member_texts = reread_sources(records, members, fallback_encoding, budget);
  if (!member_texts) return std::unexpected(member_texts.error());
  // Copied from an ordered set, so ascending and without repeats: a file in several pairs is
  // encoded once, and encoding_of can find its position by binary search.
  const std::vector<std::uint32_t> ids(wanted.begin(), wanted.end());
  // Every slot starts as an error and worker i writes only slot i, so the vector must have its
  // full size before the threads start.
  std::vector<std::expected<SourceEncoding, std::string>> encodings(ids.size(), std::unexpected(std::string()));
  const std::size_t threads = budget.threads_for(ids.size(), 32);
  // One cache per worker: a cache is written while encoding, so two threads must not share one.
  const std::span<inference::TrigramCache> cache = caches.for_threads(threads);
  parallel_for(threads, ids.size(), [&](std::size_t worker, std::size_t i) {
    // A loose file is read inside the worker and its text dropped after encoding, so few such
    // texts are in memory at once. Archive members were all read above, and the workers only look
    // them up in the map.
    const auto text = records[ids[i]].archive.empty()
                          ? reread_source(records[ids[i]], fallback_encoding)
                          : std::expected<std::string, std::string>(member_texts->at(ids[i]));
    if (!text) {
      encodings[i] = std::unexpected(text.error());
      return;
    }
    auto encoding = engine.encode(*text, &cache[worker]);
    if (!encoding) {
      encodings[i] =
          std::unexpected("cannot encode '" + records[ids[i]].path + "': " + std::string(encoding.error().code()));
      return;
    }
    encodings[i] = *encoding;
  });
  // Checked in record order after all workers are done, so with several failures the message names
  // the same file whichever thread finished first.
  for (const auto& encoding : encodings) {
    if (!encoding) return std::unexpected(encoding.error());
  }
  // The position found is used unchecked: this holds only for files collected into wanted above,
  // which covers both sides of every pair scored below.
  const auto encoding_of = [&](std::uint32_t file) -> const SourceEncoding& {
    return *encodings[static_cast<std::size_t>(std::lower_bound(ids.begin(), ids.end(), file) - ids.begin())];
  };
  for (auto& pairs : file_pairs) {
    for (FilePair& pair : pairs) {
      const auto output = engine.score(encoding_of(pair.file_a), encoding_of(pair.file_b));
      if (!output) {
        return std::unexpected("cannot score '" + records[pair.file_a].path + "' with '" + records[pair.file_b].path +
                               "': " + std::string(output.error().code()));
      }
      pair.model = *output;
    }
  }
  return {};
}

// The texts of the files of the listed pairs' own file pairs, read again
// and checked against the digest of the first reading.
std::expected<std::map<std::uint32_t, std::string>, std::string> reread_listed(
    const std::vector<SourceRecord>& records, const std::vector<std::vector<FilePair>>& file_pairs,
    std::string_view fallback_encoding, const ThreadBudget& budget) {
  // Only the first file pair of each list gets evidence, so fewer texts are read here than were
  // scored. front() needs every list to be non-empty, which holds when both submissions of a
  // listed pair have a file.
  std::set<std::uint32_t> wanted;
  for (const auto& pairs : file_pairs) wanted.insert({pairs.front().file_a, pairs.front().file_b});
  return reread_sources(records, wanted, fallback_encoding, budget);
}

// Texts of the listed pairs' files prepared at once, at most this much of
// them (a prepared file takes about twelve times its size).
constexpr std::size_t kEvidenceBatchBytes = std::size_t{4} << 20;

// The listed pairs in batches of consecutive pairs whose files' texts fit
// kEvidenceBatchBytes (a pair larger than that is a batch of its own).
std::vector<std::vector<std::size_t>> evidence_batches(const std::vector<FilePair>& listed,
                                                       const std::map<std::uint32_t, std::string>& sources) {
  // Starts with one empty batch so that back() is valid from the first pair. With nothing listed
  // that empty batch is returned, and the caller's loops over it do nothing.
  std::vector<std::vector<std::size_t>> batches(1);
  std::set<std::uint32_t> held;
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < listed.size(); ++i) {
    std::size_t added = 0;
    for (const std::uint32_t file : {listed[i].file_a, listed[i].file_b}) {
      if (!held.contains(file)) added += sources.at(file).size();
    }
    // With files of 1 MiB, pairs (1,2), (1,3) and (4,5) add 2, 1 and 2 MiB: the first two make 3
    // MiB, the third would make 5, over the limit of 4, and opens a new batch. The test for an
    // empty batch lets an oversized pair in alone instead of leaving an empty batch before it.
    if (!batches.back().empty() && bytes + added > kEvidenceBatchBytes) {
      batches.emplace_back();
      held.clear();
      bytes = 0;
    }
    // Counted afresh rather than by adding the sum from above: if a new batch has just begun, a
    // file held by the previous one was left out of that sum but must be prepared again here.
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
    const Engine& engine, const std::vector<FilePair>& listed, const std::map<std::uint32_t, std::string>& sources,
    const ExcludedGrams& excluded, bool with_account, const ThreadBudget& budget, TrigramCaches& caches,
    Progress& progress) {
  std::vector<std::expected<PairEvidence, std::string>> evidence(listed.size(), std::unexpected(std::string()));
  progress.begin("gathering evidence", listed.size());
  for (const std::vector<std::size_t>& batch : evidence_batches(listed, sources)) {
    std::set<std::uint32_t> wanted;
    for (const std::size_t i : batch) wanted.insert({listed[i].file_a, listed[i].file_b});
    // Ascending and without repeats, as source_of's binary search needs. A file shared by several
    // pairs of the batch is prepared once, and the prepared sources are released when the batch
    // ends.
    const std::vector<std::uint32_t> files(wanted.begin(), wanted.end());
    std::vector<std::expected<EvidenceSource, std::string>> prepared(files.size(), std::unexpected(std::string()));
    const std::size_t threads = budget.threads_for(files.size(), 16);
    const std::span<inference::TrigramCache> cache = caches.for_threads(threads);
    parallel_for(threads, files.size(), [&](std::size_t worker, std::size_t f) {
      prepared[f] = prepare_evidence_source(engine, sources.at(files[f]), excluded, &cache[worker], with_account);
    });
    const auto source_of = [&](std::uint32_t file) -> const std::expected<EvidenceSource, std::string>& {
      return prepared[static_cast<std::size_t>(std::lower_bound(files.begin(), files.end(), file) - files.begin())];
    };
    parallel_for(budget.threads_for(batch.size(), 32), batch.size(), [&](std::size_t, std::size_t k) {
      // k counts within the batch, i within the whole listing. Writing to slot i keeps the
      // evidence aligned with the listed pairs however they were batched.
      const std::size_t i = batch[k];
      const auto& a = source_of(listed[i].file_a);
      const auto& b = source_of(listed[i].file_b);
      // A failed source is stored as this pair's error and not returned from the worker; the loop
      // after the batches reports the first one in listing order. If both files failed, the
      // message is that of file_a.
      if (!a || !b) {
        evidence[i] = std::unexpected("cannot trace a listed pair: " + (a ? b.error() : a.error()));
      } else {
        evidence[i] = pair_evidence(engine, *a, *b, with_account, listed[i].nearly_the_same);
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

// Why the files found were not usable, the first few: a run that cannot
// compare says so with its reasons, not only its counts.
std::string skipped_reasons(const std::vector<SourceRecord>& records) {
  constexpr std::size_t kShown = 5;
  std::string reasons;
  std::size_t skipped = 0;
  for (const SourceRecord& record : records) {
    if (!record.skip) continue;
    // The count goes on past the limit, since the remainder is needed below: with 7 files skipped,
    // 5 are named and the text ends in "and 2 more".
    if (++skipped <= kShown) {
      reasons += (skipped == 1 ? "; skipped: '" : ", '") + record.path + "' " +
                 std::string(skip_code_name(record.skip->code)) + " (" + record.skip->message + ")";
    }
  }
  if (skipped > kShown) reasons += " and " + std::to_string(skipped - kShown) + " more";
  return reasons;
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
  run.threshold = kDefaultSimilarityThreshold;
  run.model_threshold = engine.threshold();
  run.task_forced_share = options.task_forced_share.value_or(kDefaultTaskForcedShare);
  run.account = needs.account;
  // The rule takes the threshold as an argument, so run.threshold has to be set before this line.
  run.rule = listing_rule(options, run.threshold);

  std::vector<SubmissionInfo> info_rows;
  // Read before any PATH is walked, so an unusable info file ends the run early. The rows wait
  // until the submissions exist to be matched with.
  if (options.info) {
    auto rows = read_info_file(*options.info, options.fallback_encoding);
    if (!rows) return std::unexpected(rows.error());
    info_rows = *std::move(rows);
  }

  auto base = read_base_files(engine, options);
  if (!base) return std::unexpected(base.error());
  run.base = *std::move(base);
  // Only the starter half can be known now. The task-forced half depends on how many submissions
  // hold each fingerprint, so it is filled once the index is built, before any evidence is
  // gathered.
  ExcludedGrams excluded{.starter = starter_grams(engine, run.base), .task_forced = {}};

  std::vector<std::string> folders;
  auto found =
      find_sources({.paths = options.paths, .include = options.include, .by_folder = options.by_folder}, &folders);
  if (!found) return std::unexpected(found.error());
  // Starter code is never a submission of its own, even inside a PATH.
  std::set<std::filesystem::path> starter_paths;
  for (const BaseFile& file : run.base) starter_paths.insert(resolved(file.path));
  std::erase_if(*found, [&](const FoundFile& file) { return starter_paths.contains(resolved(file.path)); });

  auto records = read_and_fingerprint(*found, options.fallback_encoding, excluded.starter, budget, progress);
  if (!records) return std::unexpected(records.error());
  std::vector<FoundFile>().swap(*found);  // archive members' bytes, read and fingerprinted
  run.records = *std::move(records);
  run.submissions = group_submissions(run.records);
  // Views into the names held by run.submissions, so that vector must not change while the set is
  // in use.
  std::set<std::string_view> compared;
  for (const Submission& submission : run.submissions) compared.insert(submission.name);
  for (std::string& folder : folders) {
    if (!compared.contains(folder)) run.empty_submissions.push_back(std::move(folder));
  }
  // Computed before the check on the number of submissions, so that a run that stops there can
  // still show the warnings in its message.
  if (options.by_folder) run.warnings = layout_warnings(run.submissions, run.empty_submissions);
  if (run.submissions.size() < 2) {
    std::string message = "fewer than two usable " + std::string(options.by_folder ? "submissions" : "files") +
                          " to compare (" + std::to_string(run.usable_files()) + " usable of " +
                          std::to_string(run.records.size()) + " found)";
    message += skipped_reasons(run.records);
    for (const std::string& warning : run.warnings) message += "; " + warning;
    return std::unexpected(message);
  }
  if (options.info) {
    run.info = match_info(*options.info, std::move(info_rows), run.submissions, options.paths);
    std::ranges::move(info_warnings(*run.info), std::back_inserter(run.warnings));
  }

  std::vector<std::vector<std::uint64_t>> file_hashes(run.records.size());
  // Row i belongs to record i, which makes the index's file numbers record indices. The records'
  // own prints are moved from here on and must not be read again.
  for (std::size_t i = 0; i < run.records.size(); ++i) file_hashes[i] = std::move(run.records[i].prints);
  std::vector<std::vector<std::uint32_t>> submission_files;
  submission_files.reserve(run.submissions.size());
  for (const Submission& submission : run.submissions) submission_files.push_back(submission.files);
  const FingerprintIndex index = FingerprintIndex::build(file_hashes, submission_files, run.task_forced_share, budget);
  run.fingerprints = index.fingerprints();
  run.task_forced_fingerprints = index.task_forced();
  // Evidence must leave out the same code the ranking left out, or fragments would show matches
  // that counted for nothing in the kept similarity.
  excluded.task_forced.insert(index.task_forced_hashes().begin(), index.task_forced_hashes().end());

  run.ranking = rank_pairs(index, run.rule, run.threshold, budget, progress);
  run.file_pairs.resize(run.ranking.listed.size());
  // Each call writes only its own element of the already resized vector and reads the finished
  // index, so no locking is needed.
  parallel_for(budget.threads_for(run.ranking.listed.size(), 64), run.ranking.listed.size(),
               [&](std::size_t, std::size_t i) {
                 run.file_pairs[i] = file_pairs_of(index, run.submissions, run.ranking.listed[i]);
               });
  // Shared by the scoring and the evidence stages, which run one after the other and so never use
  // a worker's cache at the same time.
  TrigramCaches caches(engine.model().parameters());
  if (const auto scored =
          score_file_pairs(engine, run.records, run.file_pairs, options.fallback_encoding, budget, caches);
      !scored) {
    return std::unexpected(scored.error());
  }

  auto sources = reread_listed(run.records, run.file_pairs, options.fallback_encoding, budget);
  if (!sources) return std::unexpected(sources.error());
  std::vector<FilePair> shown;
  shown.reserve(run.file_pairs.size());
  // Keeps the order of ranking.listed, so evidence i belongs to listed pair i and to the first
  // entry of file_pairs[i].
  for (const auto& pairs : run.file_pairs) shown.push_back(pairs.front());
  auto evidence = gather_evidence(engine, shown, *sources, excluded, needs.account, budget, caches, progress);
  if (!evidence) return std::unexpected(evidence.error());
  run.evidence = *std::move(evidence);
  // Moved out only now, because gather_evidence reads these texts until it returns.
  if (needs.sources) run.sources = *std::move(sources);
  return run;
}

}  // namespace tessil::cli
