/*
 * Checks the index, the ranking, the similarity and the top-N heap against slow direct counts and
 * small cases worked out by hand. random_folder draws folders from fixed seeds, so a failure comes
 * back on the next run, and brute_force counts from the bare hashes what each pair shares. Tests
 * on such folders hand the index a copy of the files, which keeps the folder as drawn.
 */
#include "cli/compare/pair_ranking.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <set>

#include "cli/compare/similarity.h"
#include "cli/compare/top_n.h"

namespace tessil::cli {
namespace {

// Files of fingerprints drawn from a small universe (so that pairs share a
// lot), grouped into submissions of one to four files.
struct Folder {
  // One list of hashes per file, ascending and without repeats.
  std::vector<std::vector<std::uint64_t>> files;
  std::vector<std::vector<std::uint32_t>> submissions;
};

Folder random_folder(std::uint32_t seed, std::size_t submissions, std::size_t universe) {
  std::mt19937_64 random(seed);
  Folder folder;
  for (std::size_t s = 0; s < submissions; ++s) {
    std::vector<std::uint32_t> files;
    // Even seeds give one file per submission, odd seeds one to four, so the seeds a test picks
    // decide whether files must be merged.
    const std::size_t count = 1 + random() % (seed % 2 == 0 ? 1 : 4);
    for (std::size_t f = 0; f < count; ++f) {
      // The odd multiplier below is one-to-one modulo 2^64, so different draws stay different
      // hashes; repeated draws fall together in the set.
      std::set<std::uint64_t> hashes;
      // Up to 39 draws, and possibly none, so empty files are covered too.
      const std::size_t size = random() % 40;
      // Spread over the whole 64-bit range, as mixed gram hashes are.
      for (std::size_t i = 0; i < size; ++i) hashes.insert((random() % universe) * 0x9E3779B97F4A7C15ULL);
      // The index is taken before the file is added, while the size is still the position it will
      // get.
      files.push_back(static_cast<std::uint32_t>(folder.files.size()));
      folder.files.emplace_back(hashes.begin(), hashes.end());
    }
    folder.submissions.push_back(std::move(files));
  }
  return folder;
}

// What every pair shares, from the hashes alone: the oracle of the index.
struct Oracle {
  // Keyed by (a, b) with a < b; a pair that shares nothing has no entry, just as the walk does not
  // report it.
  std::map<std::pair<std::uint32_t, std::uint32_t>, SharedCode> shared;
  std::size_t forced = 0;
};

// Counts the slow way, by sets over every pair, and asks the index nothing, so an error there
// cannot hide here.
Oracle brute_force(const Folder& folder, double share) {
  const std::size_t n = folder.submissions.size();
  std::vector<std::set<std::uint64_t>> sides(n);
  std::map<std::uint64_t, std::uint32_t> holders;
  for (std::size_t s = 0; s < n; ++s) {
    // A set per submission, so a hash in two of its files makes one holder, not two.
    for (const std::uint32_t f : folder.submissions[s]) sides[s].insert(folder.files[f].begin(), folder.files[f].end());
    for (const std::uint64_t hash : sides[s]) ++holders[hash];
  }
  const auto forced = [&](std::uint64_t hash) {
    // The share must be passed, not just met: at 0.3 of 70 submissions 21 holders are too few and
    // 22 enough, if the minimum allows. A share of 1 turns forcing off.
    return share < 1.0 && holders[hash] > share * static_cast<double>(n) && holders[hash] >= kMinTaskForcedSubmissions;
  };
  Oracle oracle;
  for (const auto& [hash, count] : holders) oracle.forced += forced(hash) ? 1 : 0;
  for (std::uint32_t a = 0; a < n; ++a) {
    for (std::uint32_t b = a + 1; b < n; ++b) {
      std::uint32_t count = 0;
      double distinct = 0.0;
      for (const std::uint64_t hash : sides[a]) {
        if (!sides[b].contains(hash) || forced(hash)) continue;
        ++count;
        // The weight is split among the other holders and rounded down per hash, before the sum.
        // Both sides hold the hash, so holders is at least 2 and the divisor at least 1.
        distinct += std::floor(static_cast<double>(kDistinctUnit) / (holders[hash] - 1));
      }
      if (count > 0)
        oracle.shared[{a, b}] = {count, static_cast<std::uint32_t>(std::min<double>(distinct, kDistinctCap))};
    }
  }
  return oracle;
}

TEST(FingerprintIndex, FindsExactlyThePairsAndCountsOfAllPairsChecked) {
  for (const std::uint32_t seed : {1u, 2u, 3u, 4u}) {
    for (const double share : {0.05, 0.3, 1.0}) {
      SCOPED_TRACE("seed " + std::to_string(seed) + " share " + std::to_string(share));
      // The universe grows with the seed, from 150 hashes to 600, so pairs go from sharing much to
      // sharing less.
      Folder folder = random_folder(seed, 70, seed * 150);
      const auto expected = brute_force(folder, share);
      auto files = folder.files;
      const FingerprintIndex index = FingerprintIndex::build(files, folder.submissions, share, {.jobs = 3});
      // In one block of partners, and in blocks of 1 and 9 submissions.
      for (const std::uint32_t block : {FingerprintIndex::kWalkBlock, 1U, 9U}) {
        std::map<std::pair<std::uint32_t, std::uint32_t>, SharedCode> found;
        FingerprintIndex::Walk walk = index.walker(block);
        for (std::uint32_t a = 0; a < index.submissions(); ++a) {
          // Starting from `a` makes the first partner prove b > a, and the ones after it prove the
          // order.
          std::uint32_t previous = a;
          index.for_each_partner(a, walk, [&](std::uint32_t b, SharedCode shared) {
            EXPECT_GT(b, previous) << "partners ascending, each once";
            previous = b;
            found[{a, b}] = shared;
            EXPECT_EQ(index.shared_by_submissions(a, b), shared);
          });
        }
        // Comparing the whole maps also catches pairs the walk missed, which the checks inside it
        // cannot see.
        EXPECT_EQ(found, expected.shared) << "block " << block;
      }
      EXPECT_EQ(index.task_forced(), expected.forced);
    }
  }
}

TEST(FingerprintIndex, CodeOfMoreThanAThousandCountsButWeighsNothing) {
  // 1,100 submissions all holding one fingerprint (kept: share 1), each
  // with one of its own, and the first and the last sharing one more.
  constexpr std::uint32_t kSubmissions = 1100;
  std::vector<std::vector<std::uint64_t>> files;
  std::vector<std::vector<std::uint32_t>> submissions;
  for (std::uint64_t s = 0; s < kSubmissions; ++s) {
    std::vector<std::uint64_t> hashes = {1 * 0x9E3779B97F4A7C15ULL, (s + 10) * 0x9E3779B97F4A7C15ULL};
    if (s == 0 || s == kSubmissions - 1) hashes.push_back(5 * 0x9E3779B97F4A7C15ULL);
    std::sort(hashes.begin(), hashes.end());
    files.push_back(std::move(hashes));
    submissions.push_back({static_cast<std::uint32_t>(s)});
  }
  const FingerprintIndex index = FingerprintIndex::build(files, submissions, 1.0, {.jobs = 2});
  for (const std::uint32_t block : {FingerprintIndex::kWalkBlock, 64U}) {
    // In blocks of 64 the first and the last submission fall far apart, so counts must hold up
    // across many blocks.
    FingerprintIndex::Walk walk = index.walker(block);
    std::map<std::uint32_t, SharedCode> partners;
    index.for_each_partner(0, walk, [&](std::uint32_t b, SharedCode shared) { partners[b] = shared; });
    ASSERT_EQ(partners.size(), kSubmissions - 1) << "block " << block;
    // One unit split among 1,099 other holders rounds down to 0, yet the fingerprint is still
    // counted.
    EXPECT_EQ(partners[1], (SharedCode{1, 0}));
    // The second fingerprint is held by these two alone and brings one whole unit.
    EXPECT_EQ(partners[kSubmissions - 1], (SharedCode{2, kDistinctUnit}));
  }
}

TEST(PairRanking, ListsCountsAndBinsAsEveryPairScoredOneByOne) {
  // Most pairs share a little of what many hold, as in a large folder: the
  // ranking must not lose them from the histogram or the listing's edge.
  for (const std::uint32_t seed : {6u, 7u}) {
    SCOPED_TRACE(seed);
    Folder folder = random_folder(seed, 120, 300);
    const Oracle expected = brute_force(folder, 1.0);
    std::vector<std::uint32_t> kept(folder.submissions.size());
    auto files = folder.files;
    const FingerprintIndex index = FingerprintIndex::build(files, folder.submissions, 1.0, {.jobs = 2});
    std::vector<RankedPair> all;
    for (const auto& [pair, shared] : expected.shared) {
      all.push_back({pair.first, pair.second, similarity(shared, index.kept(pair.first), index.kept(pair.second)),
                     shared.fingerprints});
    }
    std::sort(all.begin(), all.end(), ranks_before);
    constexpr double kThreshold = 0.25;
    // The rules place the floor in three spots: absent, above the threshold, and at 0.005 inside
    // the first bin, which ends at 0.02. The small limits fill the heap early, which is when pairs
    // may be counted as quiet.
    for (const ListingRule& rule : {ListingRule{.floor = std::nullopt, .limit = 30, .at_least = 0},
                                    ListingRule{.floor = 0.5, .limit = 1000, .at_least = 20},
                                    ListingRule{.floor = 0.005, .limit = 10, .at_least = 0}}) {
      Progress quiet(std::cerr, false);
      const Ranking ranking = rank_pairs(index, rule, kThreshold, {.jobs = 2}, quiet);
      std::vector<RankedPair> listed;
      for (std::size_t rank = 0; rank < std::min(all.size(), rule.limit); ++rank) {
        if (rank < rule.at_least || !rule.floor || all[rank].similarity >= *rule.floor) listed.push_back(all[rank]);
      }
      EXPECT_EQ(ranking.listed, listed);
      std::array<std::uint64_t, kHistogramBins> histogram{};
      histogram[0] = ranking.pairs - all.size();
      std::uint64_t at_or_above = 0;
      std::uint64_t at_or_above_floor = 0;
      for (const RankedPair& pair : all) {
        ++histogram[std::min(kHistogramBins - 1, static_cast<std::size_t>(pair.similarity * kHistogramBins))];
        at_or_above += pair.similarity >= kThreshold ? 1 : 0;
        at_or_above_floor += rule.floor && pair.similarity >= *rule.floor ? 1 : 0;
      }
      // Guards the test itself: without many sharing pairs in the first bin the quiet path would
      // hardly run.
      EXPECT_GT(histogram[0] - (ranking.pairs - all.size()), all.size() / 2) << "most pairs in the first bin";
      EXPECT_EQ(ranking.histogram, histogram);
      EXPECT_EQ(ranking.pairs_sharing, all.size());
      EXPECT_EQ(ranking.at_or_above_threshold, at_or_above);
      EXPECT_EQ(ranking.at_or_above_floor, at_or_above_floor);
    }
  }
}

TEST(PairRanking, ARingSharingOneSolutionStaysOnTopWhileTaskForcedCodeGoesOut) {
  // 60 submissions: 40 fingerprints of handed-out code in all of them, 100
  // of their own each, and a ring of 7 sharing 80 fingerprints of one
  // solution in place of 80 of their own.
  constexpr std::uint32_t kSubmissions = 60;
  const std::set<std::uint32_t> ring = {3, 11, 17, 29, 40, 41, 58};
  std::vector<std::vector<std::uint64_t>> files;
  std::vector<std::vector<std::uint32_t>> submissions;
  for (std::uint32_t s = 0; s < kSubmissions; ++s) {
    std::vector<std::uint64_t> hashes;
    for (std::uint64_t i = 0; i < 40; ++i) hashes.push_back((1'000'000 + i) * 0x9E3779B97F4A7C15ULL);
    for (std::uint64_t i = 0; i < 100; ++i) {
      const bool copied = ring.contains(s) && i < 80;
      // Own values run from 1,000 to 60,099 and stay clear of the ring's 2,000,000 and up, so own
      // code joins no two submissions.
      hashes.push_back(((copied ? 2'000'000 : (s + 1) * 1000) + i) * 0xC2B2AE3D27D4EB4FULL);
    }
    std::sort(hashes.begin(), hashes.end());
    files.push_back(std::move(hashes));
    submissions.push_back({s});
  }
  const FingerprintIndex index = FingerprintIndex::build(files, submissions, kDefaultTaskForcedShare, {.jobs = 2});
  EXPECT_EQ(index.task_forced(), 40u) << "held by all 60: forced";
  EXPECT_EQ(index.kept(0), 100u);

  Progress quiet(std::cerr, false);
  const ListingRule rule{.floor = kDefaultSimilarityThreshold, .limit = 1000, .at_least = 0};
  const Ranking ranking = rank_pairs(index, rule, kDefaultSimilarityThreshold, {.jobs = 2}, quiet);
  EXPECT_EQ(ranking.pairs, kSubmissions * (kSubmissions - 1) / 2);
  // Seven members make 7 * 6 / 2 = 21 pairs.
  EXPECT_EQ(ranking.pairs_sharing, 21u) << "the task's code joins no pair";
  ASSERT_EQ(ranking.listed.size(), 21u);
  for (const RankedPair& pair : ranking.listed) {
    EXPECT_TRUE(ring.contains(pair.a) && ring.contains(pair.b));
    // 80 of the 100 kept fingerprints are shared; the 40 forced ones are in neither number.
    EXPECT_DOUBLE_EQ(pair.similarity, 0.8);
  }
  ASSERT_EQ(ranking.groups.size(), 1u);
  EXPECT_EQ(ranking.groups[0].submissions, std::vector<std::uint32_t>(ring.begin(), ring.end()));
  EXPECT_EQ(ranking.groups[0].pairs, 21u);
  EXPECT_EQ(ranking.histogram[0], ranking.pairs - 21);
  EXPECT_EQ(ranking.histogram[40], 21u);
}

TEST(PairRanking, TheSameForAnyNumberOfThreads) {
  Folder folder = random_folder(5, 300, 400);
  const ListingRule rule{.floor = 0.2, .limit = 40, .at_least = 10};
  std::optional<Ranking> first;
  for (const std::size_t jobs : {1u, 2u, 3u, 7u}) {
    SCOPED_TRACE(jobs);
    auto files = folder.files;
    const FingerprintIndex index =
        FingerprintIndex::build(files, folder.submissions, 0.3, {.jobs = jobs, .exact = true});
    Progress quiet(std::cerr, false);
    const Ranking ranking = rank_pairs(index, rule, 0.5, {.jobs = jobs, .exact = true}, quiet);
    // An empty listing would make the comparisons below pass without proving anything.
    ASSERT_FALSE(ranking.listed.empty());
    for (std::size_t i = 1; i < ranking.listed.size(); ++i) {
      // ranks_before is strict, so this rules out a pair listed twice as well as a wrong order.
      EXPECT_TRUE(ranks_before(ranking.listed[i - 1], ranking.listed[i]));
    }
    if (!first) {
      // The run with one job sets the result the others must repeat.
      first = ranking;
      continue;
    }
    EXPECT_EQ(ranking.listed, first->listed);
    EXPECT_EQ(ranking.histogram, first->histogram);
    EXPECT_EQ(ranking.at_or_above_threshold, first->at_or_above_threshold);
    ASSERT_EQ(ranking.groups.size(), first->groups.size());
    for (std::size_t g = 0; g < ranking.groups.size(); ++g) {
      EXPECT_EQ(ranking.groups[g].submissions, first->groups[g].submissions);
    }
  }
}

TEST(Similarity, IsTheShareOfTheSmallerSideFoundInTheOther) {
  // Shared fingerprints at full weight, as if no other submission held them.
  const auto only_theirs = [](std::uint32_t n) { return SharedCode{n, n * kDistinctUnit}; };
  EXPECT_EQ(similarity({}, 100, 200), 0.0);
  EXPECT_EQ(similarity(only_theirs(100), 100, 200), 1.0);
  EXPECT_EQ(similarity(only_theirs(50), 200, 100), 0.5);
  EXPECT_EQ(similarity({}, 0, 20), 0.0) << "a side with nothing of its own shares nothing";
  EXPECT_EQ(similarity(only_theirs(kDistinctEvidence), kDistinctEvidence, 200), 1.0)
      << "a short side found whole, in code no one else holds, is a whole copy";
  // The same 10 fingerprints, each also held by 9 other submissions: code
  // that many wrote, which is no evidence of copying.
  SharedCode common;
  // With 11 holders each weighs a tenth of a unit, so the ten together weigh no more than one
  // whole fingerprint.
  for (int i = 0; i < 10; ++i) add_shared(common, distinct_weight(11));
  EXPECT_EQ(common.fingerprints, 10u);
  EXPECT_LT(similarity(common, 10, 200), 0.25);
  EXPECT_EQ(distinct_weight(2), kDistinctUnit) << "held by the two alone: counts whole";
  EXPECT_EQ(distinct_weight(3), kDistinctUnit / 2);
}

TEST(Similarity, SidesNearlyTheSameAsAWholeAreAtLeastTheirWholeShare) {
  struct Case {
    WholeCode whole;
    bool nearly;
  };
  // At least 7 in 10 of the union: 14 of 20 is, 13 of 21 is not.
  for (const auto& [whole, nearly] :
       {Case{{10, 10, 10}, true}, Case{{17, 17, 14}, true}, Case{{17, 17, 13}, false}, Case{{100, 100, 83}, true},
        Case{{100, 100, 82}, false}, Case{{10, 30, 10}, false}, Case{{0, 0, 0}, false}}) {
    SCOPED_TRACE(std::to_string(whole.a) + " " + std::to_string(whole.b) + " " + std::to_string(whole.shared));
    // The union is a + b - shared: {17, 17, 14} gives 14 / 20 = 0.7, just enough, and {100, 100,
    // 82} gives 82 / 118, just short. {10, 30, 10} fails at 10 / 30 although one side is wholly
    // contained, and two empty files do not count as alike.
    EXPECT_EQ(nearly_the_same(whole), nearly);
    // A bound that never turns such a pair away, whatever the forced part.
    for (std::uint32_t forced = 0; nearly && forced <= whole.shared; ++forced) {
      // Splits the shared code into a kept and a forced part in every way; the bound may pass too
      // many pairs but must not refuse one of these.
      EXPECT_TRUE(may_be_nearly_the_same({whole.a, whole.b, 0}, whole.shared - forced, forced, forced));
    }
  }
  EXPECT_FALSE(may_be_nearly_the_same({100, 100, 0}, 10, 5, 90)) << "at most 15 of 100 in common";
  // Eight of ten kept fingerprints held by many: the share counts little,
  // the whole files in common count 18 in 22.
  const SharedCode common{8, 8 * (kDistinctUnit / 7)};
  EXPECT_LT(similarity(common, 10, 10), kDefaultSimilarityThreshold);
  // 20 + 20 - 18 = 22 in the union and 18 / 22 is above 0.7, so the whole files decide.
  EXPECT_DOUBLE_EQ(similarity(common, 10, 10, {20, 20, 18}), 18.0 / 22.0);
  // Here the union is 62 and 18 / 62 falls short, so the weighted share stands.
  EXPECT_EQ(similarity(common, 10, 10, {40, 40, 18}), similarity(common, 10, 10)) << "not nearly the same";
}

TEST(FingerprintIndex, TheWholeCodeBoundLosesNoPairNearlyTheSame) {
  // Submissions and near copies of them, most code held by many (forced
  // at the share 0.3): the cheap bound must pass every pair whose whole
  // code is nearly the same.
  std::mt19937_64 random(11);
  Folder folder = random_folder(8, 40, 120);
  for (std::uint32_t s = 0; s < 40; ++s) {
    // A copy, not a reference, for adding to folder.files below may move its elements. Seed 8 is
    // even, so the first file is the whole submission.
    std::vector<std::uint64_t> copy = folder.files[folder.submissions[s].front()];
    if (!copy.empty() && random() % 2 == 0)
      copy.erase(copy.begin() + static_cast<std::ptrdiff_t>(random() % copy.size()));
    copy.push_back((1'000'000 + s) * 0x9E3779B97F4A7C15ULL);
    std::sort(copy.begin(), copy.end());
    folder.submissions.push_back({static_cast<std::uint32_t>(folder.files.size())});
    folder.files.push_back(std::move(copy));
  }
  auto files = folder.files;
  const FingerprintIndex index = FingerprintIndex::build(files, folder.submissions, 0.3, {.jobs = 2});
  ASSERT_GT(index.task_forced(), 0u);
  std::size_t nearly = 0;
  for (std::uint32_t a = 0; a < index.submissions(); ++a) {
    for (std::uint32_t b = a + 1; b < index.submissions(); ++b) {
      const SharedCode shared = index.shared_by_submissions(a, b);
      const WholeCode whole = index.whole_by_submissions(a, b);
      nearly += nearly_the_same(whole) ? 1 : 0;
      // The right side works from the whole-code count for every pair; if the bound turned away a
      // pair nearly the same, the left side would come out different.
      EXPECT_EQ(index.similarity_of_submissions(a, b, shared), similarity(shared, index.kept(a), index.kept(b), whole));
    }
  }
  // Makes sure the loop met enough such pairs to mean something.
  EXPECT_GE(nearly, 20u);
}

TEST(PairRanking, CodeThatManyHoldCountsLessThanCodeOfTheTwoAlone) {
  // 60 submissions of 30 fingerprints of their own each; pairs (0, 1) and
  // (2, 3) share 12 of theirs, 0 and 1 alone holding theirs, while the 12
  // that 2 and 3 share are also in 4..10, each holding them with 18 of its own.
  std::vector<std::vector<std::uint64_t>> files;
  std::vector<std::vector<std::uint32_t>> submissions;
  for (std::uint64_t s = 0; s < 60; ++s) {
    std::vector<std::uint64_t> hashes;
    const bool common = s >= 2 && s <= 10;
    for (std::uint64_t i = 0; i < 30; ++i) {
      std::uint64_t value = (s + 1) * 1000 + i;
      if (i < 12 && s <= 1) value = 500'000 + i;
      if (i < 12 && common) value = 600'000 + i;
      hashes.push_back(value * 0x9E3779B97F4A7C15ULL);
    }
    std::sort(hashes.begin(), hashes.end());
    files.push_back(std::move(hashes));
    submissions.push_back({static_cast<std::uint32_t>(s)});
  }
  const FingerprintIndex index = FingerprintIndex::build(files, submissions, kDefaultTaskForcedShare, {.jobs = 2});
  EXPECT_EQ(index.task_forced(), 0u) << "9 of 60 is under the task-forced share";
  // Twelve whole units reach the cap, so the weight stops there.
  EXPECT_EQ(index.shared_by_submissions(0, 1), (SharedCode{12, kDistinctCap}));
  // Nine submissions hold these, so each weighs a unit split among the 8 others.
  EXPECT_EQ(index.shared_by_submissions(2, 3), (SharedCode{12, 12 * (kDistinctUnit / 8)}));
  Progress quiet(std::cerr, false);
  // A floor of 0 keeps every sharing pair: (0, 1) and the 9 * 8 / 2 = 36 pairs among 2 to 10.
  const ListingRule rule{.floor = 0.0, .limit = 1000, .at_least = 0};
  const Ranking ranking = rank_pairs(index, rule, kDefaultSimilarityThreshold, {.jobs = 2}, quiet);
  ASSERT_FALSE(ranking.listed.empty());
  EXPECT_EQ(ranking.listed.front(), (RankedPair{0, 1, 0.4, 12}));
  EXPECT_EQ(ranking.at_or_above_threshold, 1u) << "only the pair whose shared code is theirs alone";
  for (std::size_t i = 1; i < ranking.listed.size(); ++i) {
    EXPECT_DOUBLE_EQ(ranking.listed[i].similarity, 0.4 * (12.0 * (kDistinctUnit / 8)) / kDistinctCap);
  }
}

TEST(TopN, KeepsTheBestWhateverTheOrderOffered) {
  const auto before = [](int x, int y) { return x > y; };
  std::vector<int> items(100);
  std::iota(items.begin(), items.end(), 0);
  std::mt19937 random(7);
  for (int round = 0; round < 3; ++round) {
    std::shuffle(items.begin(), items.end(), random);
    TopN<int, decltype(before)> best(5, before);
    for (const int item : items) best.offer(item);
    EXPECT_EQ(std::move(best).take_sorted(), (std::vector<int>{99, 98, 97, 96, 95}));
  }
  // A limit of 0 must keep nothing, not even the first item offered.
  TopN<int, decltype(before)> none(0, before);
  none.offer(1);
  EXPECT_TRUE(none.items().empty());
}

}  // namespace
}  // namespace tessil::cli
