#include "cli/compare/compare_text.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "app/commands/json_writer.h"
#include "app/commands/text_escapes.h"
#include "cli/compare/source_places.h"
#include "engine/records.h"

namespace tessil::cli {
namespace {

std::string fixed(double value, int decimals, bool sign = false) {
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, sign ? "%+.*f" : "%.*f", decimals, value);
  return buffer;
}

std::string exact(double value) {
  std::string out;
  app::append_json_number(out, value);
  return out;
}

// A text cell. One that begins as a formula would (= + - @, or a tab or
// carriage return before one) is opened by a single quote, so that a
// spreadsheet shows the name instead of running it.
std::string csv_field(std::string_view field) {
  const bool formula = !field.empty() && std::string_view("=+-@\t\r").find(field.front()) != std::string_view::npos;
  if (!formula && field.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(field);
  std::string quoted = formula ? "\"'" : "\"";
  for (const char c : field) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

// A name in a cell: shown as every format shows names (escaped where it
// holds a control, a direction control or bytes that are not UTF-8), so two
// names never look the same and none turns the text after it around.
std::string name_field(std::string_view name) { return csv_field(app::shown_name(name)); }

// Columns are counted in characters, not bytes, so that a name with
// accented letters does not push the next column out of line.
std::size_t shown_width(std::string_view utf8) {
  return static_cast<std::size_t>(
      std::count_if(utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string padded(std::string_view text, std::size_t width) {
  std::string out(text);
  const std::size_t shown = shown_width(text);
  if (shown < width) out.append(width - shown, ' ');
  return out;
}

std::string_view class_name(const Comparison& run, const RankedPair& pair) {
  return pair.similarity >= run.threshold ? kClassNameSimilar : kClassNameNotSimilar;
}

std::string lines_of(const SourceRecord& record, const SourceSpan& span) {
  return lines_shown(record, span.start_line, span.end_line);
}

// A submission as a person knows it: with --info, its student's name first;
// each name shown as names are (escaped where it could mislead).
std::string submission_shown(const Comparison& run, std::uint32_t s) {
  const SubmissionInfo* row = run.info ? run.info->of(s) : nullptr;
  if (row == nullptr) return app::shown_name(run.submissions[s].name);
  return app::shown_name(row->name) + " (" + app::shown_name(run.submissions[s].name) + ")";
}

std::string display_name(const Comparison& run, std::uint32_t s) {
  const SubmissionInfo* row = run.info ? run.info->of(s) : nullptr;
  return row != nullptr ? row->name : std::string();
}

std::string first_shown(const Comparison& run, const RankedPair& pair) {
  return std::string(
      first_submitted_name(first_submitted(run.info ? &*run.info : nullptr, pair.a, pair.b)).value_or(""));
}

// Where the longest fragment sits, when a side is a notebook or was decoded
// (what the table's columns cannot show); empty otherwise.
std::string place_note(const Comparison& run, const FilePair& own, const PairEvidence& evidence) {
  const SourceRecord& a = run.records[own.file_a];
  const SourceRecord& b = run.records[own.file_b];
  const bool notable = !a.cells.empty() || !b.cells.empty() || a.decoded_from || b.decoded_from;
  const Fragment* longest = evidence.longest();
  if (!notable) return {};
  std::string note = "        " + app::shown_text(path_shown(a)) + (longest ? " " + lines_of(a, longest->a) : "") +
                     " | " + app::shown_text(path_shown(b)) + (longest ? " " + lines_of(b, longest->b) : "") + "\n";
  return note;
}

}  // namespace

std::string summary_line(const Comparison& run) {
  std::string line = std::to_string(run.records.size()) + " files, " + std::to_string(run.usable_files()) +
                     " compared, " + std::to_string(run.skipped_files()) + " skipped";
  std::map<std::string_view, std::size_t> reasons;
  for (const SourceRecord& record : run.records) {
    if (record.skip) ++reasons[skip_code_name(record.skip->code)];
  }
  if (!reasons.empty()) {
    line += " (";
    bool first = true;
    for (const auto& [code, count] : reasons) {
      line += (first ? "" : ", ") + std::to_string(count) + " " + std::string(code);
      first = false;
    }
    line += ")";
  }
  if (run.options.by_folder) {
    line += "; " + std::to_string(run.submissions.size()) + " submissions";
    if (!run.empty_submissions.empty()) {
      line += " (" + std::to_string(run.empty_submissions.size()) + " more with no usable file)";
    }
  }
  if (!run.base.empty()) line += "; " + std::to_string(run.base.size()) + " starter files";
  line += "; " + std::to_string(run.task_forced_fingerprints) + " of " + std::to_string(run.fingerprints) +
          " fingerprints forced by the task";
  line += "; " + std::to_string(run.ranking.pairs) + " pairs, " + std::to_string(run.ranking.pairs_sharing) +
          " sharing code, " + std::to_string(run.ranking.at_or_above_threshold) + " at or above the threshold " +
          fixed(run.threshold, 2) + ", " + std::to_string(run.ranking.listed.size()) + " listed";
  // A listing cut short by its bound says so, with how to see the rest.
  if (run.rule.floor && run.ranking.at_or_above_floor > run.ranking.listed.size()) {
    line += " (the highest " + std::to_string(run.ranking.listed.size()) + " of " +
            std::to_string(run.ranking.at_or_above_floor) + " of similarity at least " + fixed(*run.rule.floor, 4) +
            (run.options.top ? ")" : "; --top K lists more)");
  }
  return line;
}

std::string compare_table(const Comparison& run) {
  std::string out = summary_line(run) + "\n";
  // Names from the file system are shown escaped where they hold a line
  // break, a control character or bytes that are not UTF-8, so that none can
  // forge a row or drive the terminal.
  std::size_t width = 1;
  std::size_t width_b = 1;
  for (const RankedPair& pair : run.ranking.listed) {
    width = std::max(width, std::min<std::size_t>(60, shown_width(submission_shown(run, pair.a))));
    width_b = std::max(width_b, std::min<std::size_t>(60, shown_width(submission_shown(run, pair.b))));
  }
  // Who handed in first, when --info tells.
  const bool with_first = run.info.has_value();
  out += "\n" + padded("rank", 6) + padded("similarity", 12) + padded("class", 13) + padded("shared", 8) +
         padded("longest", 9) + padded("model", 8) + padded("a", width + 2) +
         (with_first ? padded("b", width_b + 2) + "first" : "b") + "\n";
  for (std::size_t i = 0; i < run.ranking.listed.size(); ++i) {
    const RankedPair& pair = run.ranking.listed[i];
    const PairEvidence& evidence = run.evidence[i];
    const Fragment* longest = evidence.longest();
    std::string rank = std::to_string(i + 1);
    out +=
        std::string(4 - std::min<std::size_t>(4, rank.size()), ' ') + rank + "  " +
        padded(fixed(pair.similarity, 4), 12) + padded(class_name(run, pair), 13) +
        padded(std::to_string(evidence.shared_tokens), 8) + padded(std::to_string(longest ? longest->tokens : 0), 9) +
        padded(fixed(run.file_pairs[i].front().model.score, 4), 8) + padded(submission_shown(run, pair.a), width + 2) +
        (with_first ? padded(submission_shown(run, pair.b), width_b + 2) + first_shown(run, pair)
                    : submission_shown(run, pair.b)) +
        "\n" + place_note(run, run.file_pairs[i].front(), evidence);
  }
  if (run.ranking.listed.empty()) out += "(no pair listed)\n";
  // The skipped files after the ranking, which a long list would push off
  // the screen.
  bool first_skip = true;
  for (const SourceRecord& record : run.records) {
    if (!record.skip) continue;
    out += std::string(first_skip ? "\n" : "") + "skipped " + app::shown_name(record.path) + ": " +
           std::string(skip_code_name(record.skip->code)) + ", " + app::shown_text(record.skip->message) + "\n";
    first_skip = false;
  }
  for (const std::string& folder : run.empty_submissions) {
    out += std::string(first_skip ? "\n" : "") + "no usable file in " + app::shown_name(folder) + "\n";
    first_skip = false;
  }
  // Every file compared after decoding, whether or not a listed pair names it.
  bool first_decoded = true;
  for (const SourceRecord& record : run.records) {
    if (!record.decoded_from || record.skip) continue;
    out += std::string(first_decoded ? "\n" : "") + "decoded " + app::shown_name(record.path) + " from " +
           app::shown_text(*record.decoded_from) + "\n";
    first_decoded = false;
  }
  out.pop_back();  // the writer ends the output with its own line feed
  return out;
}

std::string compare_csv(const Comparison& run) {
  std::string out =
      "kind,rank,similarity,class,margin,shared_tokens_a,shared_tokens_b,longest_tokens,longest_lines_a,"
      "longest_lines_b,model_score,model_logit,a,b,file_a,file_b,skip_code,skip_message,name_a,name_b,first,"
      "decoded_from_a,decoded_from_b";
  for (std::size_t i = 0; i < run.ranking.listed.size(); ++i) {
    const RankedPair& pair = run.ranking.listed[i];
    const PairEvidence& evidence = run.evidence[i];
    const FilePair& own = run.file_pairs[i].front();
    const Fragment* longest = evidence.longest();
    out += "\npair," + std::to_string(i + 1) + "," + exact(pair.similarity) + "," + csv_field(class_name(run, pair)) +
           "," + exact(pair.similarity - run.threshold) + "," + std::to_string(evidence.shared_tokens) + "," +
           std::to_string(evidence.shared_tokens) + "," + std::to_string(longest ? longest->tokens : 0) + "," +
           (longest ? csv_field(lines_of(run.records[own.file_a], longest->a)) : "") + "," +
           (longest ? csv_field(lines_of(run.records[own.file_b], longest->b)) : "") + "," + exact(own.model.score) +
           "," + exact(own.model.logit) + "," + name_field(run.submissions[pair.a].name) + "," +
           name_field(run.submissions[pair.b].name) + "," + name_field(run.records[own.file_a].path) + "," +
           name_field(run.records[own.file_b].path) + ",,," + name_field(display_name(run, pair.a)) + "," +
           name_field(display_name(run, pair.b)) + "," + first_shown(run, pair) + "," +
           csv_field(run.records[own.file_a].decoded_from.value_or("")) + "," +
           csv_field(run.records[own.file_b].decoded_from.value_or(""));
  }
  for (const SourceRecord& record : run.records) {
    if (!record.skip) continue;
    out += "\nskipped,,,,,,,,,,,," + name_field(record.path) + ",,,," + std::string(skip_code_name(record.skip->code)) +
           "," + csv_field(app::shown_text(record.skip->message)) + ",,,,,";
  }
  for (const std::string& folder : run.empty_submissions) {
    out += "\nempty,,,,,,,,,,,," + name_field(folder) + ",,,,,no usable file,,,,,";
  }
  for (const SourceRecord& record : run.records) {
    if (!record.decoded_from || record.skip) continue;
    out += "\ndecoded,,,,,,,,,,,," + name_field(record.path) + ",,,,,,,,," + csv_field(*record.decoded_from) + ",";
  }
  for (const std::string& warning : run.warnings)
    out += "\nwarning,,,,,,,,,,,,,,,,," + csv_field(app::shown_text(warning)) + ",,,,,";
  return out;
}

}  // namespace tessil::cli
