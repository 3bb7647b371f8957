// What a run knows of its submissions beyond their files: who handed each
// in and when (--info, cli/intake/submission_info.h), which side of a pair
// was handed in first, and whether the folder layout looks like the one
// --by-folder expects.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "cli/compare/pair_ranking.h"
#include "cli/intake/submission_info.h"

namespace tessil::cli {

// --info as read and matched to the run's submissions.
struct SubmissionInfoReport {
  std::string file;                                // the CSV as named
  std::vector<SubmissionInfo> rows;                // its rows
  std::vector<std::optional<std::size_t>> row_of;  // per submission: its row
  std::vector<std::size_t> unmatched_rows;         // rows naming no submission
  std::vector<std::string> submissions_without_row;

  // The row of submission `s`, if it has one.
  [[nodiscard]] const SubmissionInfo* of(std::size_t s) const noexcept {
    return s < row_of.size() && row_of[s] ? &rows[*row_of[s]] : nullptr;
  }
};

// The rows of the CSV file `path` (at most 16 MiB, UTF-8 or, failing that,
// read as the sources are), or one line saying why it cannot be used.
[[nodiscard]] std::expected<std::vector<SubmissionInfo>, std::string> read_info_file(
    const std::string& path, std::string_view fallback_encoding);

// The rows matched to `submissions` under the run's PATHs.
[[nodiscard]] SubmissionInfoReport match_info(std::string file, std::vector<SubmissionInfo> rows,
                                              const std::vector<Submission>& submissions,
                                              const std::vector<std::string>& paths);

// One line for rows that name no submission and one for submissions with no
// row, each naming the first few: what --info left unmatched.
[[nodiscard]] std::vector<std::string> info_warnings(const SubmissionInfoReport& info);

enum class FirstSubmitted : std::uint8_t { Unknown, A, B, Same };

// Which of submissions a and b was handed in first, by their rows' times.
[[nodiscard]] FirstSubmitted first_submitted(const SubmissionInfoReport* info, std::size_t a, std::size_t b) noexcept;

// "a", "b", "same" or nothing (Unknown).
[[nodiscard]] std::optional<std::string_view> first_submitted_name(FirstSubmitted first) noexcept;

// Warnings, one line each, naming the PATH one level down, when --by-folder
// meets a layout of the class one level too high: a single submission, one
// submission holding most of the files, or submissions of many files each.
// `files_of[s]` is the number of usable files of submission s; `empty` the
// submissions with none.
[[nodiscard]] std::vector<std::string> layout_warnings(const std::vector<Submission>& submissions,
                                                       const std::vector<std::string>& empty);

}  // namespace tessil::cli
