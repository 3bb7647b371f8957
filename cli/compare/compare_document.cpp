/*
 * Turns a finished Comparison into a single JSON text and works out the timestamp that goes with
 * it. compare_document owns the JsonWriter and hands it by reference to the write_ helpers, which
 * append to whatever object or array is open, so the order of calls is the order of the output.
 * The Comparison is only read; what is derived here is small, such as the tally of skip reasons, a
 * pair's rank, class and margin. Its lists refer to one another by position, so reordering one of
 * them alone would attach names or evidence to the wrong entry.
 */
#include "cli/compare/compare_document.h"

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <map>

#include "app/commands/text_escapes.h"
#include "engine/hex.h"
#include "engine/records.h"
#include "engine/utf8.h"

namespace tessil::cli {
namespace {

using app::JsonWriter;

// The writer takes a key and its value in separate calls, so each key must be followed by exactly
// one value. Pairing them here keeps a member from being left half written.
void number(JsonWriter& w, std::string_view key, double value) {
  w.key(key);
  w.number(value);
}

void integer(JsonWriter& w, std::string_view key, std::uint64_t value) {
  w.key(key);
  w.integer(value);
}

// A name from outside (a path, a submission, an argument) in an array: as
// documents show names, distinct and valid JSON whatever its bytes.
void string(JsonWriter& w, std::string_view value) { w.string(app::shown_name(value)); }

// A name as a member, with its bytes beside when it is shown escaped.
void name(JsonWriter& w, std::string_view key, std::string_view value) { app::name_member(w, key, value); }

// The program's own text, a source or a message built from shown names:
// UTF-8 already (anything else is shown escaped, never written raw).
void text(JsonWriter& w, std::string_view key, std::string_view value) {
  w.key(key);
  // check_utf8 gives a result that tests true when it finds a fault, so the escaping branch is the
  // one for invalid bytes and valid text is copied unchanged.
  w.string(check_utf8(value) ? app::shown_text(value) : std::string(value));
}

void write_options(JsonWriter& w, const Comparison& run) {
  w.key("options");
  w.begin_object();
  w.key("by_folder");
  w.boolean(run.options.by_folder);
  w.key("include");
  w.begin_array();
  for (const std::string& glob : run.options.include) string(w, glob);
  w.end_array();
  w.key("min_similarity");
  // The number comes from the rule in force, not from the option as typed, and both must be
  // present. When either is missing the member is still written, as null, so readers always find
  // the key.
  if (run.rule.floor && run.options.min_similarity) {
    w.number(*run.rule.floor);
  } else {
    w.null();
  }
  integer(w, "top", run.rule.limit);
  integer(w, "at_least", run.rule.at_least);
  w.key("base");
  w.begin_array();
  for (const BaseFile& file : run.base) string(w, file.path);
  w.end_array();
  number(w, "task_forced_share", run.task_forced_share);
  w.key("account");
  w.boolean(run.account);
  w.key("fingerprint");
  w.begin_object();
  integer(w, "k", kGramTokens);
  integer(w, "window", kWinnowWindow);
  w.end_object();
  w.end_object();
}

void write_summary(JsonWriter& w, const Comparison& run) {
  w.key("summary");
  w.begin_object();
  integer(w, "files", run.records.size());
  integer(w, "usable", run.usable_files());
  integer(w, "skipped", run.skipped_files());
  w.key("skipped_by_reason");
  w.begin_object();
  // An ordered map makes the members come out sorted by code, whatever the order of the records,
  // so equal runs give equal text. Two TOO_LARGE records and one BLANK give BLANK: 1, then
  // TOO_LARGE: 2; a code that no record has gets no member.
  std::map<std::string_view, std::uint64_t> reasons;
  for (const SourceRecord& record : run.records) {
    if (record.skip) ++reasons[skip_code_name(record.skip->code)];
  }
  for (const auto& [code, count] : reasons) integer(w, code, count);
  w.end_object();
  integer(w, "submissions", run.submissions.size());
  w.key("empty_submissions");
  w.begin_array();
  for (const std::string& folder : run.empty_submissions) string(w, folder);
  w.end_array();
  integer(w, "base_files", run.base.size());
  integer(w, "pairs", run.ranking.pairs);
  integer(w, "pairs_sharing_code", run.ranking.pairs_sharing);
  integer(w, "fingerprints", run.fingerprints);
  integer(w, "task_forced_fingerprints", run.task_forced_fingerprints);
  integer(w, "pairs_listed", run.ranking.listed.size());
  integer(w, "pairs_at_or_above_threshold", run.ranking.at_or_above_threshold);
  w.key("pairs_at_or_above_min_similarity");
  // The same test as for min_similarity in write_options. The two must stay alike, or the document
  // would give a count for a floor it reports as null, or the reverse.
  if (run.rule.floor && run.options.min_similarity) {
    w.integer(run.ranking.at_or_above_floor);
  } else {
    w.null();
  }
  number(w, "threshold", run.threshold);
  number(w, "model_threshold", run.model_threshold);
  w.end_object();
}

// A notebook's code cells as places in its joined text; null for a script.
void write_cells(JsonWriter& w, const SourceRecord& record) {
  w.key("cells");
  if (record.cells.empty()) {
    w.null();
    return;
  }
  w.begin_array();
  for (const NotebookCell& cell : record.cells) {
    w.begin_object();
    integer(w, "cell", cell.number);
    integer(w, "first_line", cell.first_line);
    integer(w, "lines", cell.lines);
    w.end_object();
  }
  w.end_array();
}

// A null pointer and an empty string both become null, so a reader cannot tell a submission
// without a row from a row whose field is blank.
void optional_text(JsonWriter& w, std::string_view key, const std::string* value) {
  w.key(key);
  if (value != nullptr && !value->empty()) {
    string(w, *value);
  } else {
    w.null();
  }
}

// Every submission with who handed it in and when, as --info says.
void write_submissions(JsonWriter& w, const Comparison& run) {
  const SubmissionInfoReport* info = run.info ? &*run.info : nullptr;
  w.key("submissions");
  w.begin_array();
  for (std::size_t s = 0; s < run.submissions.size(); ++s) {
    // The row is looked up by the submission's position in run.submissions. It stays null both
    // without --info and when the report has no row for this submission, and the members below
    // handle the two cases alike.
    const SubmissionInfo* row = info != nullptr ? info->of(s) : nullptr;
    w.begin_object();
    name(w, "name", run.submissions[s].name);
    optional_text(w, "display_name", row != nullptr ? &row->name : nullptr);
    optional_text(w, "submitted", row != nullptr ? &row->submitted : nullptr);
    w.key("labels");
    w.begin_array();
    if (row != nullptr) {
      for (const std::string& label : row->labels) string(w, label);
    }
    w.end_array();
    w.end_object();
  }
  w.end_array();
  w.key("info");
  if (info == nullptr) {
    w.null();
  } else {
    w.begin_object();
    name(w, "file", info->file);
    w.key("unmatched_rows");
    w.begin_array();
    // These are positions in info->rows, not line numbers. The line written for a reader is the
    // one stored in the row itself.
    for (const std::size_t r : info->unmatched_rows) {
      w.begin_object();
      integer(w, "line", info->rows[r].line);
      name(w, "path", info->rows[r].path);
      w.end_object();
    }
    w.end_array();
    w.key("submissions_without_row");
    w.begin_array();
    // The loop variable hides the helper function called name, so that helper cannot be called
    // inside this loop.
    for (const std::string& name : info->submissions_without_row) string(w, name);
    w.end_array();
    w.end_object();
  }
  // Written outside the --info branch, since warnings can exist without it; the member is an empty
  // array when there are none.
  w.key("warnings");
  w.begin_array();
  for (const std::string& warning : run.warnings) w.string(app::shown_text(warning));
  w.end_array();
}

void write_files(JsonWriter& w, const Comparison& run) {
  w.key("files");
  w.begin_array();
  // A file's id is its position in run.records, counted from 0. Skipped files take an id too, so
  // the ids have no gaps.
  for (std::size_t id = 0; id < run.records.size(); ++id) {
    const SourceRecord& record = run.records[id];
    w.begin_object();
    integer(w, "id", id);
    name(w, "path", record.path);
    name(w, "submission", record.submission);
    integer(w, "bytes", record.bytes);
    w.key("sha256");
    // Tested by itself and not through usable(), because a file can be skipped after its bytes
    // were hashed and then still shows its hash.
    if (record.sha256) {
      w.string(to_hex(*record.sha256));
    } else {
      w.null();
    }
    w.key("tokens");
    // The counts of a skipped record are written as null, so that they are not mistaken for those
    // of a file that really has 0 tokens.
    if (record.usable()) {
      w.integer(record.tokens);
    } else {
      w.null();
    }
    w.key("lines");
    if (record.usable()) {
      w.integer(record.lines);
    } else {
      w.null();
    }
    w.key("skip");
    if (record.skip) {
      w.begin_object();
      text(w, "code", skip_code_name(record.skip->code));
      text(w, "message", record.skip->message);
      w.end_object();
    } else {
      w.null();
    }
    w.key("decoded_from");
    if (record.decoded_from) {
      string(w, *record.decoded_from);
    } else {
      w.null();
    }
    write_cells(w, record);
    w.end_object();
  }
  w.end_array();
  w.key("base_files");
  w.begin_array();
  for (const BaseFile& file : run.base) {
    w.begin_object();
    name(w, "path", file.path);
    integer(w, "bytes", file.bytes);
    text(w, "sha256", to_hex(file.sha256));
    integer(w, "tokens", file.tokens);
    w.end_object();
  }
  w.end_array();
}

void write_histogram_and_groups(JsonWriter& w, const Comparison& run) {
  w.key("histogram");
  w.begin_object();
  integer(w, "bins", kHistogramBins);
  w.key("counts");
  w.begin_array();
  // The array is as long as run.ranking.histogram, while bins is written from kHistogramBins; the
  // two must agree for a reader to work out the bounds of each bin.
  for (const std::uint64_t count : run.ranking.histogram) w.integer(count);
  w.end_array();
  w.end_object();
  w.key("groups");
  w.begin_array();
  for (const Group& group : run.ranking.groups) {
    w.begin_object();
    w.key("submissions");
    w.begin_array();
    for (const std::uint32_t s : group.submissions) string(w, run.submissions[s].name);
    w.end_array();
    integer(w, "pairs", group.pairs);
    number(w, "max_similarity", group.max_similarity);
    w.end_object();
  }
  w.end_array();
}

void write_span(JsonWriter& w, std::string_view key, const SourceSpan& span) {
  // An empty key means the span is an element of an array, where JSON allows no key.
  // write_evidence uses this for its lists of spans.
  if (!key.empty()) w.key(key);
  w.begin_object();
  integer(w, "start_byte", span.start_byte);
  integer(w, "end_byte", span.end_byte);
  integer(w, "start_line", span.start_line);
  integer(w, "end_line", span.end_line);
  w.end_object();
}

void write_place(JsonWriter& w, std::string_view key, const std::optional<WindowPlace>& place) {
  w.key(key);
  if (!place) {
    w.null();
    return;
  }
  w.begin_object();
  integer(w, "window", place->window);
  integer(w, "start_byte", place->start_byte);
  integer(w, "end_byte", place->end_byte);
  integer(w, "start_line", place->start.line);
  integer(w, "start_column", place->start.column);
  integer(w, "end_line", place->end.line);
  integer(w, "end_column", place->end.column);
  w.end_object();
}

// Declared ahead because write_evidence calls it before its definition further down.
void write_account(JsonWriter& w, const ModelAccount& account);

// The match of each unit is an index into the other side's list, so both lists must be written
// whole and in their stored order. Leaving out or sorting units here would make those indexes
// point at the wrong unit.
void write_units(JsonWriter& w, std::string_view key, const std::vector<UnitMatch>& units) {
  w.key(key);
  w.begin_array();
  for (const UnitMatch& match : units) {
    w.begin_object();
    text(w, "kind", unit_kind_name(match.unit.kind));
    text(w, "name", match.unit.name);
    integer(w, "piece", match.unit.piece);
    write_span(w, "span", match.span);
    integer(w, "match", match.match);
    number(w, "model_score", match.model.score);
    number(w, "model_logit", match.model.logit);
    // The model member is left out, not set to null, when the unit has no account. Its terms carry
    // no filter number, so a term's place in the array is what identifies it.
    if (match.account) {
      w.key("model");
      w.begin_object();
      number(w, "bias", match.account->bias);
      number(w, "logit", match.account->logit);
      w.key("terms");
      w.begin_array();
      for (const float term : match.account->terms) w.number(term);
      w.end_array();
      w.end_object();
    }
    w.end_object();
  }
  w.end_array();
}

void write_evidence(JsonWriter& w, const PairEvidence& evidence) {
  w.key("evidence");
  w.begin_object();
  w.key("fragments");
  w.begin_array();
  for (const Fragment& fragment : evidence.fragments) {
    w.begin_object();
    write_span(w, "a", fragment.a);
    write_span(w, "b", fragment.b);
    integer(w, "tokens", fragment.tokens);
    w.end_object();
  }
  w.end_array();
  number(w, "coverage_a", evidence.coverage_a);
  number(w, "coverage_b", evidence.coverage_b);
  // One loop writes four members of the same shape. The pairs hold pointers, so no span list is
  // copied, and all four lists must have the same type for the braced list to compile.
  for (const auto& [key, spans] :
       {std::pair{"starter_a", &evidence.starter_a}, std::pair{"starter_b", &evidence.starter_b},
        std::pair{"task_forced_a", &evidence.task_forced_a}, std::pair{"task_forced_b", &evidence.task_forced_b}}) {
    w.key(key);
    w.begin_array();
    for (const SourceSpan& span : *spans) write_span(w, "", span);
    w.end_array();
  }
  // The pair's account decides for all three members: without it the units are left out too, even
  // if the lists hold something.
  if (evidence.account) {
    write_account(w, *evidence.account);
    write_units(w, "units_a", evidence.units_a);
    write_units(w, "units_b", evidence.units_b);
  }
  w.end_object();
}

void write_account(JsonWriter& w, const ModelAccount& account) {
  w.key("model");
  w.begin_object();
  number(w, "bias", account.bias);
  number(w, "logit", account.logit);
  w.key("terms");
  w.begin_array();
  // The filter number is the term's position in account.terms, so the terms must arrive in filter
  // order.
  for (std::size_t f = 0; f < account.terms.size(); ++f) {
    const FilterTerm& term = account.terms[f];
    w.begin_object();
    integer(w, "filter", f);
    number(w, "weight", term.weight);
    number(w, "a_value", term.a_value);
    number(w, "b_value", term.b_value);
    number(w, "term", term.term);
    write_place(w, "a", term.a);
    write_place(w, "b", term.b);
    w.end_object();
  }
  w.end_array();
  w.end_object();
}

// A similarity equal to the threshold counts as similar. With a threshold of 0.5, 0.5 gives the
// similar class and a margin of 0, while 0.25 gives the other class and a margin of -0.25, so the
// sign of the margin agrees with the class.
std::string_view class_of(const Comparison& run, double similarity) {
  return similarity >= run.threshold ? kClassNameSimilar : kClassNameNotSimilar;
}

void write_pairs(JsonWriter& w, const Comparison& run) {
  w.key("pairs");
  w.begin_array();
  // run.file_pairs and run.evidence run parallel to run.ranking.listed: entry i of each belongs to
  // the same pair. Both must hold at least as many entries as the listing, in the same order.
  for (std::size_t i = 0; i < run.ranking.listed.size(); ++i) {
    const RankedPair& pair = run.ranking.listed[i];
    // front() needs at least one file pair for every listed pair. This first entry supplies the
    // pair's own model score, logit and file ids, and it is written again as the first element of
    // file_pairs.
    const FilePair& own = run.file_pairs[i].front();
    const PairEvidence& evidence = run.evidence[i];
    w.begin_object();
    integer(w, "rank", i + 1);
    name(w, "a", run.submissions[pair.a].name);
    name(w, "b", run.submissions[pair.b].name);
    number(w, "similarity", pair.similarity);
    text(w, "class", class_of(run, pair.similarity));
    number(w, "margin", pair.similarity - run.threshold);
    integer(w, "shared_fingerprints", pair.shared);
    integer(w, "shared_tokens_a", evidence.shared_tokens);
    integer(w, "shared_tokens_b", evidence.shared_tokens);
    w.key("longest_fragment");
    if (const Fragment* longest = evidence.longest()) {
      w.begin_object();
      write_span(w, "a", longest->a);
      write_span(w, "b", longest->b);
      integer(w, "tokens", longest->tokens);
      w.end_object();
    } else {
      w.null();
    }
    number(w, "model_score", own.model.score);
    number(w, "model_logit", own.model.logit);
    integer(w, "file_a", own.file_a);
    integer(w, "file_b", own.file_b);
    w.key("first");
    // Without --info a null pointer is passed on, and a result without a name is written as null.
    if (const auto first = first_submitted_name(first_submitted(run.info ? &*run.info : nullptr, pair.a, pair.b))) {
      w.string(*first);
    } else {
      w.null();
    }
    w.key("file_pairs");
    w.begin_array();
    for (const FilePair& files : run.file_pairs[i]) {
      w.begin_object();
      integer(w, "file_a", files.file_a);
      integer(w, "file_b", files.file_b);
      number(w, "similarity", files.similarity);
      integer(w, "shared_fingerprints", files.shared);
      number(w, "model_score", files.model.score);
      number(w, "model_logit", files.model.logit);
      w.end_object();
    }
    w.end_array();
    write_evidence(w, evidence);
    w.end_object();
  }
  w.end_array();
}

void write_sources(JsonWriter& w, const Comparison& run) {
  w.key("sources");
  w.begin_object();
  for (const auto& [id, source] : run.sources) text(w, std::to_string(id), source);
  // The prefix keeps starter files apart from compared files in the one object: the file with id 0
  // is under "0" and the first starter file under "base:0".
  for (std::size_t i = 0; i < run.base.size(); ++i) text(w, "base:" + std::to_string(i), run.base[i].text);
  w.end_object();
}

}  // namespace

// Starts from the current time and replaces it only if the environment variable holds a usable
// number. A fixed value such as 86400 gives 1970-01-02T00:00:00Z on each run, which makes the
// output repeatable.
std::string generation_time() {
  std::time_t seconds = std::time(nullptr);
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH")) {
    const std::string_view digits(epoch);
    long long value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The whole string must be one number that fits and is not negative. An empty value, "17x",
    // "-1" or a number too large for long long fails one of these tests and leaves the current
    // time in place, with no error reported.
    if (ec == std::errc{} && end == digits.data() + digits.size() && value >= 0)
      seconds = static_cast<std::time_t>(value);
  }
  // The time is broken down as UTC and not local time, because the format below ends in a literal
  // Z.
  std::tm utc{};
  ::gmtime_r(&seconds, &utc);
  // With a four-digit year the text takes 20 characters and a terminating null, so 32 bytes leave
  // room to spare.
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return buffer;
}

// Builds the whole document in memory. The sequence of calls below fixes the order of members that
// the header describes, so a new section must be added at the matching place in both.
std::string compare_document(const Comparison& run, const Provenance& provenance, app::JsonForm form,
                             bool with_sources) {
  JsonWriter w(form);
  w.begin_object();
  integer(w, "schema_version", 2);
  text(w, "kind", "tessil-compare");
  text(w, "generated_at", provenance.generated_at);
  w.key("command_line");
  w.begin_array();
  for (const std::string& arg : provenance.command_line) string(w, arg);
  w.end_array();
  w.key("deployment");
  write_json(w, provenance.deployment);
  write_options(w, run);
  write_summary(w, run);
  write_files(w, run);
  write_submissions(w, run);
  write_histogram_and_groups(w, run);
  write_pairs(w, run);
  // Without sources the member is missing altogether, not null or empty.
  if (with_sources) write_sources(w, run);
  w.end_object();
  // Taking the text uses up the writer, so this must come last, after the outer object is closed.
  return std::move(w).take();
}

}  // namespace tessil::cli
