/*
 * Follows the info file from raw CSV to matched submissions. csv_rows and parse_submission_time
 * are tested alone first, then read_submission_info, which uses both, and last
 * match_submission_info on rows that were really parsed. Errors are compared as whole strings, so
 * a change of wording in the code has to be made here too.
 */
#include "cli/intake/submission_info.h"

#include <gtest/gtest.h>

#include "cli/intake/csv_rows.h"

namespace tessil::cli {
namespace {

TEST(CsvRows, ReadsQuotedFieldsAndLineEnds) {
  // One input holds a byte-order mark, CRLF and LF breaks, a blank line, a comma, doubled quotes
  // and a line break inside quotes, and a last row that ends without a break.
  const auto rows = csv_rows("\xEF\xBB\xBFpath,name\r\nalice,\"Smith, Alice\"\r\n\r\nbob,\"Bob \"\"B\"\"\nJones\"\nx,");
  ASSERT_TRUE(rows.has_value()) << rows.error();
  ASSERT_EQ(rows->size(), 4U);
  EXPECT_EQ(rows->at(0).fields, (std::vector<std::string>{"path", "name"}));
  EXPECT_EQ(rows->at(1).fields, (std::vector<std::string>{"alice", "Smith, Alice"}));
  EXPECT_EQ(rows->at(2).fields, (std::vector<std::string>{"bob", "Bob \"B\"\nJones"}));
  EXPECT_EQ(rows->at(2).line, 4U);
  EXPECT_EQ(rows->at(3).line, 6U);
  EXPECT_EQ(csv_rows("a,\"open\n").error(), "line 1: a quote that is never closed");
  EXPECT_EQ(csv_rows("a,\"x\"y\n").error(), "line 1: characters after a closing quote");
}

TEST(SubmissionTime, ReadsIsoFormsInUtc) {
  EXPECT_EQ(parse_submission_time("1970-01-01"), 0);
  EXPECT_EQ(parse_submission_time("2026-10-04 13:05"), parse_submission_time("2026-10-04T13:05:00Z"));
  EXPECT_EQ(parse_submission_time("2026-10-04T15:05:00+02:00"), parse_submission_time("2026-10-04T13:05:00Z"));
  EXPECT_EQ(parse_submission_time("2026-10-04T13:05:09.25Z"), *parse_submission_time("2026-10-04T13:05:00Z") + 9);
  // The day after a leap day in a year divisible by 400: 11017 days * 86400 = 951868800.
  EXPECT_EQ(parse_submission_time("2000-03-01"), 951868800);
  // In turn: no year, a '/' among the year's digits, month 13, hour 25, and text left over after
  // the time.
  for (const std::string_view bad : {"", "04/10/2026", "2026-13-01", "2026-10-04 25:00", "2026-10-04T13:05 PM"}) {
    EXPECT_FALSE(parse_submission_time(bad).has_value()) << bad;
  }
}

TEST(SubmissionInfo, ReadsRowsOrNamesTheLineAtFault) {
  const auto rows = read_submission_info(
      "Path,Display Name,Submitted At,Labels\n"
      ".\\alice\\,Alice Smith,2026-10-04 13:05,late; section A\n"
      "bob,,,\n");
  ASSERT_TRUE(rows.has_value()) << rows.error();
  ASSERT_EQ(rows->size(), 2U);
  EXPECT_EQ(rows->at(0).path, "alice");
  EXPECT_EQ(rows->at(0).name, "Alice Smith");
  EXPECT_EQ(rows->at(0).labels, (std::vector<std::string>{"late", "section A"}));
  EXPECT_TRUE(rows->at(0).submitted_seconds.has_value());
  EXPECT_EQ(rows->at(1).name, "bob");  // no name: the path stands for it
  EXPECT_FALSE(rows->at(1).submitted_seconds.has_value());

  // "file" and "student" stand for the path and the name, so the time is the only column lacking.
  EXPECT_EQ(read_submission_info("file,student\n").error(),
            "line 1: the header must name the columns path, name and submitted (labels is optional)");
  EXPECT_EQ(read_submission_info("path,name,time\na,A,yesterday\n").error(),
            "line 2: 'yesterday' is not a time of the form 2026-10-04 13:05 (or 2026-10-04T13:05:00Z)");
  // "a/" is reduced to "a" before the comparison, so the message shows the reduced path.
  EXPECT_EQ(read_submission_info("path,name,time\na,A,\na/,B,\n").error(),
            "line 3: 'a' is already described on line 2");
}

TEST(SubmissionInfo, MatchesRowsToSubmissionsAndReportsTheRest) {
  const auto rows = read_submission_info(
      "path,name,submitted\n"
      "class.zip!/alice,Alice,\n"  // the submission's own name
      "bob,Bob,\n"                 // under the PATH class.zip
      "carol,Carol,\n"             // a nested archive, named without its extension
      "solution.py,Nobody,\n"      // two submissions end so: names neither
      "zed,Zed,\n");
  ASSERT_TRUE(rows.has_value());
  const std::vector<std::string> submissions{"class.zip!/alice", "class.zip!/bob", "class.zip!/carol.zip",
                                             "other/dan",        "x/solution.py",  "y/solution.py"};
  const InfoMatch match = match_submission_info(*rows, submissions, {"class.zip", "other"});
  // Rows 0, 1 and 2 are found by full name, by name under a PATH, and by last component without
  // its extension. Row 3 hits a shared key and row 4 no key, so both are left over.
  EXPECT_EQ(match.row_of, (std::vector<std::optional<std::size_t>>{0, 1, 2, std::nullopt, std::nullopt, std::nullopt}));
  EXPECT_EQ(match.unmatched_rows, (std::vector<std::size_t>{3, 4}));
}

}  // namespace
}  // namespace tessil::cli
