/*
 * Ties the rows of an --info table to the submissions being compared, and words the warnings about
 * that table and about the folder layout. A table passes through read_info_file, which loads,
 * decodes and parses it, then through match_info, whose report info_warnings and first_submitted
 * read. In that report rows and submissions refer to each other by index, so the order of both
 * must stay as it was when they were matched. layout_warnings stands apart and judges the
 * submissions by their numbers of files.
 */
#include "cli/compare/submission_details.h"

#include <algorithm>

#include "cli/intake/text_decoding.h"
#include "engine/bounded_reader.h"

namespace tessil::cli {
namespace {

// 16 << 20 is 16777216 bytes. The error text in read_info_file spells the limit out as 16 MiB, so
// the two must change together.
constexpr std::uint64_t kMaxInfoBytes = std::uint64_t{16} << 20;

// A submission of more files than this is a class, or a course, more likely
// than a student.
constexpr std::size_t kManyFiles = 50;

std::string quoted(const std::string& path) { return "'" + path + "'"; }

std::string one_level_down(const std::string& submission) { return "tessil compare --by-folder " + quoted(submission); }

}  // namespace

// Each stage that fails ends the read with one line starting "--info:" and naming the file; no
// partial rows are returned.
std::expected<std::vector<SubmissionInfo>, std::string> read_info_file(const std::string& path,
                                                                       std::string_view fallback_encoding) {
  auto bytes = read_file_bounded(path, kMaxInfoBytes);
  if (!bytes) {
    if (bytes.error().reason == BoundedReadError::Reason::TooLarge) {
      return std::unexpected("--info: '" + path + "' is larger than 16 MiB");
    }
    return std::unexpected("--info: cannot read '" + path + "'");
  }
  // A view into `bytes`, which must therefore outlive it; the decoding error below needs the raw
  // bytes again to word its message.
  const std::string_view raw(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  auto text = decode_source(raw, fallback_encoding);
  if (!text) return std::unexpected("--info: '" + path + "' is " + text.error().message(raw));
  auto rows = read_submission_info(text->text);
  if (!rows) return std::unexpected("--info: '" + path + "' " + rows.error());
  return rows;
}

SubmissionInfoReport match_info(std::string file, std::vector<SubmissionInfo> rows,
                                const std::vector<Submission>& submissions, const std::vector<std::string>& paths) {
  std::vector<std::string> names;
  names.reserve(submissions.size());
  for (const Submission& submission : submissions) names.push_back(submission.name);
  // Must come before the report is built, since `rows` is moved into it there.
  InfoMatch match = match_submission_info(rows, names, paths);
  SubmissionInfoReport report{.file = std::move(file),
                              .rows = std::move(rows),
                              .row_of = std::move(match.row_of),
                              .unmatched_rows = std::move(match.unmatched_rows),
                              .submissions_without_row = {}};
  // row_of is indexed by submission, so the names without a row come out in the order of the
  // submissions.
  for (std::size_t s = 0; s < submissions.size(); ++s) {
    if (!report.row_of[s]) report.submissions_without_row.push_back(submissions[s].name);
  }
  return report;
}

std::vector<std::string> info_warnings(const SubmissionInfoReport& info) {
  constexpr std::size_t kNamed = 5;
  // Names at most five entries and counts the rest: seven give five names and " and 2 more", five
  // give no ending. name_of is called just for the entries named.
  const auto listing = [&](std::size_t count, const auto& name_of) {
    std::string names;
    for (std::size_t i = 0; i < std::min(count, kNamed); ++i) names += (i == 0 ? "" : ", ") + name_of(i);
    if (count > kNamed) names += " and " + std::to_string(count - kNamed) + " more";
    return names;
  };
  std::vector<std::string> warnings;
  if (const std::size_t n = info.unmatched_rows.size(); n > 0) {
    warnings.push_back("--info: " + std::to_string(n) + (n == 1 ? " row names" : " rows name") +
                       " no submission: " + listing(n, [&](std::size_t i) {
                         // unmatched_rows holds positions in info.rows, not the rows themselves.
                         const SubmissionInfo& row = info.rows[info.unmatched_rows[i]];
                         return "line " + std::to_string(row.line) + " " + quoted(row.path);
                       }));
  }
  if (const std::size_t n = info.submissions_without_row.size(); n > 0) {
    warnings.push_back(
        "--info: " + std::to_string(n) + (n == 1 ? " submission has" : " submissions have") +
        " no row: " + listing(n, [&](std::size_t i) { return quoted(info.submissions_without_row[i]); }));
  }
  return warnings;
}

FirstSubmitted first_submitted(const SubmissionInfoReport* info, std::size_t a, std::size_t b) noexcept {
  if (info == nullptr) return FirstSubmitted::Unknown;
  const SubmissionInfo* row_a = info->of(a);
  const SubmissionInfo* row_b = info->of(b);
  // A missing row or a missing time on either side gives Unknown, so one known time is never taken
  // as the earlier one.
  if (row_a == nullptr || row_b == nullptr || !row_a->submitted_seconds || !row_b->submitted_seconds) {
    return FirstSubmitted::Unknown;
  }
  if (*row_a->submitted_seconds == *row_b->submitted_seconds) return FirstSubmitted::Same;
  return *row_a->submitted_seconds < *row_b->submitted_seconds ? FirstSubmitted::A : FirstSubmitted::B;
}

std::optional<std::string_view> first_submitted_name(FirstSubmitted first) noexcept {
  switch (first) {
    case FirstSubmitted::Unknown: return std::nullopt;
    case FirstSubmitted::A: return "a";
    case FirstSubmitted::B: return "b";
    case FirstSubmitted::Same: return "same";
  }
  // Reached only by a value outside the enumerators; the switch has no default, so compilers can
  // warn when a new one is not handled.
  return std::nullopt;
}

std::vector<std::string> layout_warnings(const std::vector<Submission>& submissions,
                                         const std::vector<std::string>& empty) {
  std::vector<std::string> warnings;
  // Empty submissions count too: one with files beside one without is two. With a sum of one,
  // exactly one of the lists has an element, so front() is valid.
  if (submissions.size() + empty.size() == 1) {
    const std::string& only = submissions.empty() ? empty.front() : submissions.front().name;
    warnings.push_back("--by-folder found a single submission, " + quoted(only) +
                       "; if it holds the class, its subfolders are the submissions: " + one_level_down(only));
    return warnings;
  }
  // From here on there are at least two submissions, so max_element and the median always have an
  // element to point to.
  if (submissions.size() < 2) return warnings;
  std::size_t files = 0;
  for (const Submission& submission : submissions) files += submission.files.size();
  const auto largest =
      std::max_element(submissions.begin(), submissions.end(),
                       [](const Submission& x, const Submission& y) { return x.files.size() < y.files.size(); });
  // Warns when one submission has more than half of the files and at least four: 6 of 10 does, 5
  // of 10 does not, nor does 3 of 4. Returning here keeps it to one hint about the layout.
  if (largest->files.size() * 2 > files && largest->files.size() >= 4) {
    warnings.push_back(quoted(largest->name) + " holds " + std::to_string(largest->files.size()) + " of the " +
                       std::to_string(files) +
                       " files compared; if its subfolders are submissions: " + one_level_down(largest->name));
    return warnings;
  }
  std::vector<std::size_t> sizes;
  for (const Submission& submission : submissions) sizes.push_back(submission.files.size());
  // Puts just the middle element in its sorted place. For an even count that is the upper of the
  // two middle values: sizes 10 and 60 give 60, which reaches the limit.
  std::nth_element(sizes.begin(), sizes.begin() + static_cast<std::ptrdiff_t>(sizes.size() / 2), sizes.end());
  if (sizes[sizes.size() / 2] >= kManyFiles) {
    warnings.push_back("the submissions hold " + std::to_string(sizes[sizes.size() / 2]) +
                       " files each (median), more than students hand in; if each holds the submissions of a group: " +
                       one_level_down(submissions.front().name) + " (and each of the others)");
  }
  return warnings;
}

}  // namespace tessil::cli
