// Who handed in what, and when: the `--info FILE.csv` a course platform
// exports beside its archive. A header row names the columns: the
// submission's path (`path`, `submission`, `folder`, `file` or `directory`;
// '\' read as '/'), a display name (`name`, `display_name`, `student`,
// `student_name` or `full_name`), the time it was handed in (`submitted`,
// `submitted_at`, `submission_time`, `time`, `timestamp` or `date`; may be
// empty) and, optionally, labels (`labels`, `label`, `tags`, `group` or
// `section`; several separated by ';'). Column names are matched without
// regard to case, a space or '-' read as '_'.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessil::cli {

struct SubmissionInfo {
  std::uint64_t line = 0;  // its row in the file, from 1
  std::string path;        // as written in the file
  std::string name;
  std::string submitted;                          // as written; empty when unknown
  std::optional<std::int64_t> submitted_seconds;  // since 1970 UTC, for telling who was first
  std::vector<std::string> labels;
};

// The instant `text` names, in seconds since 1970 UTC: "2026-10-04",
// "2026-10-04 13:05", "2026-10-04T13:05:09.25Z", "2026-10-04T13:05+02:00". A
// time without a zone is taken as UTC (every row of one export shares its
// zone).
[[nodiscard]] std::optional<std::int64_t> parse_submission_time(std::string_view text) noexcept;

// The rows of the file's text; an error is one line naming the line at fault
// (a missing column, a time that is not one, a path given twice).
[[nodiscard]] std::expected<std::vector<SubmissionInfo>, std::string> read_submission_info(std::string_view csv);

// Which row describes each submission. A row's path matches a submission
// named so, or named so under one of the PATHs compared
// (`--info` "alice" for "class.zip!/alice" when class.zip is a PATH), or,
// when only one submission has it, the submission's last component (with or
// without an archive's extension).
struct InfoMatch {
  std::vector<std::optional<std::size_t>> row_of;  // per submission: its row, if any
  std::vector<std::size_t> unmatched_rows;         // rows that name no submission
};

[[nodiscard]] InfoMatch match_submission_info(const std::vector<SubmissionInfo>& rows,
                                              const std::vector<std::string>& submissions,
                                              const std::vector<std::string>& paths);

}  // namespace tessil::cli
