#include "cli/compare/pair_ranking.h"

#include <gtest/gtest.h>

#include <map>

namespace tessil::cli {
namespace {

std::vector<Submission> submissions_of(const std::vector<std::size_t>& file_counts) {
  std::vector<Submission> submissions;
  std::uint32_t next = 0;
  for (const std::size_t count : file_counts) {
    Submission submission{.name = "s" + std::to_string(submissions.size()), .files = {}};
    for (std::size_t f = 0; f < count; ++f) submission.files.push_back(next++);
    submissions.push_back(std::move(submission));
  }
  return submissions;
}

TEST(ScoringPlan, CoversEveryPairOnceInBoundedSpansCostliestFirst) {
  struct Case {
    std::vector<std::size_t> files;  // per submission
    std::uint64_t limit;
  };
  const Case cases[] = {
      {{1, 1, 1, 1, 1, 1}, 100},  // single files: a row is one span
      {{1, 1, 1, 1, 1, 1}, 2},
      {{40, 1, 3, 1, 25, 2, 2}, 30},  // folders of every size, one pair above the limit
      {{5, 7}, 1},
      {{3}, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.files) + " limit " + std::to_string(c.limit));
    const auto submissions = submissions_of(c.files);
    const std::vector<ScoringSpan> spans = plan_scoring(submissions, c.limit);
    std::map<std::pair<std::uint32_t, std::uint32_t>, int> seen;
    for (std::size_t i = 0; i < spans.size(); ++i) {
      const ScoringSpan& span = spans[i];
      ASSERT_LT(span.a, span.b_begin);
      ASSERT_LT(span.b_begin, span.b_end);
      ASSERT_LE(span.b_end, submissions.size());
      std::uint64_t cost = 0;
      for (std::uint32_t b = span.b_begin; b < span.b_end; ++b) {
        ++seen[{span.a, b}];
        cost += c.files[span.a] * c.files[b];
      }
      EXPECT_EQ(span.file_pairs, cost);
      EXPECT_TRUE(cost <= c.limit || span.b_end - span.b_begin == 1) << "span " << i;
      if (i > 0) {
        EXPECT_GE(spans[i - 1].file_pairs, span.file_pairs);
      }
    }
    const std::size_t n = submissions.size();
    EXPECT_EQ(seen.size(), n * (n - 1) / 2);
    for (const auto& [pair, count] : seen) EXPECT_EQ(count, 1);
  }
}

TEST(ScoringPlan, SingleFilesTakeOneSpanPerRow) {
  const std::vector<ScoringSpan> spans =
      plan_scoring(submissions_of(std::vector<std::size_t>(5, 1)), kFilePairsPerSpan);
  const std::vector<ScoringSpan> rows = {
      {0, 1, 5, 4},
      {1, 2, 5, 3},
      {2, 3, 5, 2},
      {3, 4, 5, 1},
  };
  EXPECT_EQ(spans, rows);
}

}  // namespace
}  // namespace tessil::cli
