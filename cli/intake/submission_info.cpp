/*
 * Turns the text of a CSV export into one record per submission and pairs those records with the
 * submissions being compared. read_submission_info finds its columns by header name, checks each
 * row and stops at the first fault; times go through parse_submission_time. match_submission_info
 * then looks up each row's path among keys built from the submission names. Both sides are brought
 * to one spelling by path_key, so a caller that builds rows by hand must give paths in that form.
 */
#include "cli/intake/submission_info.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <map>
#include <set>

#include "cli/intake/archive_reader.h"
#include "cli/intake/csv_rows.h"

namespace tessil::cli {
namespace {

std::string lowered(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](char c) {
    return c == ' ' || c == '-' ? '_' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  });
  return out;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())) != 0) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())) != 0) text.remove_suffix(1);
  return text;
}

// A path as a key: '/' for a Windows '\\', no "./" in front, no '/' behind.
std::string path_key(std::string_view written) {
  std::string path(trimmed(written));
  std::replace(path.begin(), path.end(), '\\', '/');
  std::string_view key = path;
  while (key.starts_with("./")) key.remove_prefix(2);
  while (key.size() > 1 && key.ends_with('/')) key.remove_suffix(1);
  return std::string(key);
}

// Days from 1970-01-01 to a proleptic Gregorian date.
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, which puts the leap day last: January and February belong to the
  // year before.
  y -= m <= 2 ? 1 : 0;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  // Days since 1 March. The division spreads the 31- and 30-day months: March gives 0, April (153
  // + 2) / 5 = 31, May (306 + 2) / 5 = 61.
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 146097 is the number of days in 400 years, and 719468 moves day 0 to 1970-01-01. For
  // 2000-03-01, era is 5 and doe 0, so the result is 730485 - 719468 = 11017.
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Reads exactly `digits` digits at `text[at]`.
std::optional<unsigned> number_at(std::string_view text, std::size_t& at, std::size_t digits) {
  if (at + digits > text.size()) return std::nullopt;
  unsigned value = 0;
  const auto [end, ec] = std::from_chars(text.data() + at, text.data() + at + digits, value);
  // from_chars stops at the first character that is no digit, so "1:" read as two digits ends
  // early and is refused. An unsigned value takes no sign either.
  if (ec != std::errc{} || end != text.data() + at + digits) return std::nullopt;
  at += digits;
  return value;
}

// Moves `at` only on a match, so calls can be chained with || to try one character after another.
bool take(std::string_view text, std::size_t& at, char c) {
  if (at < text.size() && text[at] == c) {
    ++at;
    return true;
  }
  return false;
}

// The column of the first of `names` in the header, if any.
std::optional<std::size_t> column(const std::vector<std::string>& header,
                                  std::initializer_list<std::string_view> names) {
  // The order of `names` outranks the order of the columns: a header "file,path" gives column 1,
  // because "path" is asked for first. Only the header is lowered, so `names` must be written in
  // lower case with '_'.
  for (const std::string_view name : names) {
    for (std::size_t i = 0; i < header.size(); ++i) {
      if (lowered(trimmed(header[i])) == name) return i;
    }
  }
  return std::nullopt;
}

std::vector<std::string> split_labels(std::string_view text) {
  std::vector<std::string> labels;
  for (std::size_t start = 0; start <= text.size();) {
    // Without a further ';' the label runs to the end of the text; start then becomes size + 1 and
    // ends the loop.
    const std::size_t semicolon = std::min(text.find(';', start), text.size());
    const std::string_view label = trimmed(text.substr(start, semicolon - start));
    // Empty pieces and repeats are dropped, and the first occurrence keeps its place: "late;
    // ;late;A" gives "late", "A".
    if (!label.empty() && std::find(labels.begin(), labels.end(), label) == labels.end()) labels.emplace_back(label);
    start = semicolon + 1;
  }
  return labels;
}

std::string without_archive_extension(std::string_view name) {
  for (const std::string_view suffix : {".tar.gz", ".tar.xz", ".zip", ".tar", ".tgz", ".txz"}) {
    // The name must be longer than the suffix, so a file called just ".zip" keeps its name instead
    // of becoming an empty key.
    if (name.size() > suffix.size() && name.ends_with(suffix) && is_archive_name(name)) {
      return std::string(name.substr(0, name.size() - suffix.size()));
    }
  }
  return std::string(name);
}

std::string_view last_component(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::optional<std::int64_t> parse_submission_time(std::string_view text) noexcept {
  text = trimmed(text);
  std::size_t at = 0;
  const auto year = number_at(text, at, 4);
  if (!year || !take(text, at, '-')) return std::nullopt;
  const auto month = number_at(text, at, 2);
  if (!month || !take(text, at, '-')) return std::nullopt;
  const auto day = number_at(text, at, 2);
  if (!day || *month < 1 || *month > 12 || *day < 1 || *day > 31) return std::nullopt;
  // A date alone means midnight.
  unsigned hour = 0, minute = 0, second = 0;
  if (take(text, at, 'T') || take(text, at, ' ')) {
    const auto h = number_at(text, at, 2);
    if (!h || !take(text, at, ':')) return std::nullopt;
    const auto m = number_at(text, at, 2);
    if (!m) return std::nullopt;
    hour = *h;
    minute = *m;
    if (take(text, at, ':')) {
      const auto s = number_at(text, at, 2);
      if (!s) return std::nullopt;
      second = *s;
      // A fraction of a second is read past and dropped, so 09.25 counts as 9.
      if (take(text, at, '.') || take(text, at, ',')) {
        while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) != 0) ++at;
      }
    }
    // Second 60 is let through for a leap second; it counts as the first second of the next
    // minute.
    if (hour > 23 || minute > 59 || second > 60) return std::nullopt;
  }
  std::int64_t offset = 0;
  if (take(text, at, 'Z') || take(text, at, 'z')) {
  } else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    const bool east = text[at++] == '+';
    const auto h = number_at(text, at, 2);
    if (!h) return std::nullopt;
    // The colon is optional, so "+0200" and "+02:00" read alike.
    take(text, at, ':');
    const auto m = number_at(text, at, 2);
    if (!m || *h > 23 || *m > 59) return std::nullopt;
    // East of Greenwich local time is ahead, so the offset is positive and is subtracted below:
    // 15:05+02:00 becomes 15:05 - 7200 s = 13:05 UTC.
    offset = (east ? 1 : -1) * (static_cast<std::int64_t>(*h) * 3600 + static_cast<std::int64_t>(*m) * 60);
  }
  // Anything left over, such as " PM", makes the whole text no time.
  if (at != text.size()) return std::nullopt;
  const std::int64_t days = days_from_civil(*year, *month, *day);
  return days * 86400 + static_cast<std::int64_t>(hour) * 3600 + minute * 60 + second - offset;
}

std::expected<std::vector<SubmissionInfo>, std::string> read_submission_info(std::string_view csv) {
  auto rows = csv_rows(csv);
  if (!rows) return std::unexpected(rows.error());
  if (rows->empty()) return std::unexpected(std::string("no header row"));
  const std::vector<std::string>& header = rows->front().fields;
  const auto path = column(header, {"path", "submission", "folder", "file", "directory"});
  const auto name = column(header, {"name", "display_name", "student", "student_name", "full_name"});
  const auto time = column(header, {"submitted", "submitted_at", "submission_time", "time", "timestamp", "date"});
  const auto labels = column(header, {"labels", "label", "tags", "group", "section"});
  if (!path || !name || !time) {
    return std::unexpected(
        std::string("line 1: the header must name the columns path, name and submitted (labels is optional)"));
  }
  std::vector<SubmissionInfo> infos;
  std::map<std::string, std::uint64_t> seen;
  for (std::size_t r = 1; r < rows->size(); ++r) {
    const CsvRow& row = (*rows)[r];
    const auto field = [&](std::optional<std::size_t> at) {
      // A column the header lacks and a row too short to reach it both read as empty, so the
      // checks below see one case.
      return at && *at < row.fields.size() ? std::string(trimmed(row.fields[*at])) : std::string();
    };
    const std::string where = "line " + std::to_string(row.line) + ": ";
    SubmissionInfo info{.line = row.line,
                        .path = path_key(field(path)),
                        .name = field(name),
                        .submitted = field(time),
                        .submitted_seconds = std::nullopt,
                        .labels = split_labels(field(labels))};
    if (info.path.empty()) return std::unexpected(where + "no submission path");
    if (!info.submitted.empty()) {
      info.submitted_seconds = parse_submission_time(info.submitted);
      if (!info.submitted_seconds) {
        return std::unexpected(where + "'" + info.submitted +
                               "' is not a time of the form 2026-10-04 13:05 (or 2026-10-04T13:05:00Z)");
      }
    }
    // The key is the path after path_key, so "a" and "a/" clash. emplace leaves the earlier entry
    // in place, which supplies the line number for the message.
    if (const auto [first, added] = seen.emplace(info.path, info.line); !added) {
      return std::unexpected(where + "'" + info.path + "' is already described on line " +
                             std::to_string(first->second));
    }
    if (info.name.empty()) info.name = info.path;
    infos.push_back(std::move(info));
  }
  return infos;
}

InfoMatch match_submission_info(const std::vector<SubmissionInfo>& rows, const std::vector<std::string>& submissions,
                                const std::vector<std::string>& paths) {
  // Keys by how surely they name a submission: its name, its name under a
  // PATH, its last component; a key two submissions share names neither.
  constexpr std::size_t kLevels = 3;
  // An empty optional marks a key that several submissions share. It stays in the map so that a
  // lookup finds it and stops there.
  std::array<std::map<std::string, std::optional<std::size_t>>, kLevels> keys;
  const auto add = [&](std::size_t level, std::string key, std::size_t submission) {
    const auto [it, added] = keys[level].emplace(std::move(key), submission);
    // The same submission may add a key twice, for instance when a PATH is given twice, and that
    // is no clash. Once emptied, an entry differs from every index and stays empty.
    if (!added && it->second != submission) it->second = std::nullopt;
  };
  for (std::size_t s = 0; s < submissions.size(); ++s) {
    const std::string name = path_key(submissions[s]);
    add(0, name, s);
    for (const std::string& operand : paths) {
      const std::string root = path_key(operand);
      // "/" joins a folder to what lies in it and "!/" an archive to its members: under the PATH
      // "class.zip", "class.zip!/bob" gets the key "bob".
      for (const std::string_view joint : {"/", "!/"}) {
        const std::string start = root + std::string(joint);
        if (name.size() > start.size() && name.starts_with(start)) add(1, name.substr(start.size()), s);
      }
    }
    const std::string_view last = last_component(name);
    add(2, std::string(last), s);
    // "carol.zip" is filed as "carol.zip" and as "carol"; a name without such an extension is
    // added once.
    if (const std::string bare = without_archive_extension(last); bare != last) add(2, bare, s);
  }
  InfoMatch match{.row_of = std::vector<std::optional<std::size_t>>(submissions.size()), .unmatched_rows = {}};
  for (std::size_t r = 0; r < rows.size(); ++r) {
    std::optional<std::size_t> found;
    for (const auto& level : keys) {
      const auto it = level.find(rows[r].path);
      if (it == level.end()) continue;
      found = it->second;
      break;  // a key shared at a surer level is not looked up less surely
    }
    // Two rows can reach one submission by different keys, such as "class.zip!/alice" and "alice".
    // The earlier row keeps it and the later one is reported as unmatched.
    if (!found || match.row_of[*found]) {
      match.unmatched_rows.push_back(r);
      continue;
    }
    match.row_of[*found] = r;
  }
  return match;
}

}  // namespace tessil::cli
