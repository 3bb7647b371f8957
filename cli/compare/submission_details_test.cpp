#include "cli/compare/submission_details.h"

#include <gtest/gtest.h>

namespace tessil::cli {
namespace {

// Submissions named s0, s1, ... holding the given numbers of files.
std::vector<Submission> holding(const std::vector<std::uint32_t>& files) {
  std::vector<Submission> submissions;
  for (std::size_t i = 0; i < files.size(); ++i) {
    submissions.push_back({"class/s" + std::to_string(i), std::vector<std::uint32_t>(files[i], 0)});
  }
  return submissions;
}

TEST(LayoutWarnings, NameThePathOneLevelDownWhenTheLayoutLooksTooHigh) {
  struct Row {
    std::string name;
    std::vector<std::uint32_t> files;
    std::vector<std::string> empty;
    std::string warning;  // empty: none
  };
  const std::vector<Row> rows{
      {"a class", {1, 2, 1, 1}, {}, ""},
      {"one submission",
       {40},
       {},
       "--by-folder found a single submission, 'class/s0'; if it holds the class, its "
       "subfolders are the submissions: tessil compare --by-folder 'class/s0'"},
      {"one empty submission",
       {},
       {"class/only"},
       "--by-folder found a single submission, 'class/only'; if it "
       "holds the class, its subfolders are the submissions: tessil "
       "compare --by-folder 'class/only'"},
      {"one holding most",
       {2, 30, 1},
       {},
       "'class/s1' holds 30 of the 33 files compared; if its subfolders are "
       "submissions: tessil compare --by-folder 'class/s1'"},
      {"few files, one holding most", {1, 3}, {}, ""},
      {"groups of students",
       std::vector<std::uint32_t>(7, 155),
       {},
       "the submissions hold 155 files each (median), more than students hand in; if each holds the submissions of "
       "a group: tessil compare --by-folder 'class/s0' (and each of the others)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto warnings = layout_warnings(holding(row.files), row.empty);
    EXPECT_EQ(warnings, row.warning.empty() ? std::vector<std::string>{} : std::vector<std::string>{row.warning});
  }
}

TEST(FirstSubmitted, ComparesTheRowsTimes) {
  const auto rows = read_submission_info(
      "path,name,submitted\na,A,2026-10-04 09:00\nb,B,2026-10-04 08:00\n"
      "c,C,2026-10-04 09:00\nd,D,\n");
  ASSERT_TRUE(rows.has_value());
  const SubmissionInfoReport info = match_info("info.csv", *rows, holding({1, 1, 1, 1, 1}), {"class"});
  // s0..s3 are not named a..d: the rows match nothing, the submissions have no row.
  EXPECT_EQ(info.unmatched_rows.size(), 4u);
  EXPECT_EQ(first_submitted(&info, 0, 1), FirstSubmitted::Unknown);

  std::vector<Submission> named{{"class/a", {0}}, {"class/b", {1}}, {"class/c", {2}}, {"class/d", {3}}};
  const SubmissionInfoReport matched = match_info("info.csv", *rows, named, {"class"});
  EXPECT_EQ(first_submitted(&matched, 0, 1), FirstSubmitted::B);
  EXPECT_EQ(first_submitted(&matched, 1, 2), FirstSubmitted::A);
  EXPECT_EQ(first_submitted(&matched, 0, 2), FirstSubmitted::Same);
  EXPECT_EQ(first_submitted(&matched, 0, 3), FirstSubmitted::Unknown);
  EXPECT_EQ(first_submitted(nullptr, 0, 1), FirstSubmitted::Unknown);
}

}  // namespace
}  // namespace tessil::cli
