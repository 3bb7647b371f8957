// The `tessil compare` document: one JSON object that the json format
// prints and the html report embeds (with its `sources`). Members, in order:
//
//   schema_version 1, kind "tessil-compare",
//   generated_at   UTC "YYYY-MM-DDTHH:MM:SSZ" (SOURCE_DATE_EPOCH fixes it),
//   command_line   the arguments, "tessil" and "compare" first,
//   deployment     exactly the object `tessil info` prints,
//   options        {by_folder, include, min_score (null: none), top,
//                   at_least, base, fingerprint: {k, window}} as used,
//   summary        {files, usable, skipped, skipped_by_reason: {CODE: n},
//                   submissions, empty_submissions (--by-folder: the
//                   folders with no usable file), base_files, pairs_scored,
//                   file_pairs_scored,
//                   pairs_listed, pairs_at_or_above_threshold,
//                   pairs_at_or_above_min_score (of options.min_score, null
//                   when none), threshold},
//   files          every file found, by path: {id, path, submission, bytes,
//                   sha256, tokens, lines, skip: null | {code, message}};
//                   sha256 null when not read whole, tokens and lines null
//                   when skipped; skip codes UNREADABLE, TOO_LARGE, NOT_UTF8,
//                   BLANK, OUTSIDE_TREE, LINKED_TWICE, FOUND_TWICE,
//   base_files     [{path, bytes, sha256, tokens}],
//   histogram      {bins: 50, counts}: every scored pair, bin i holds scores
//                   in [i/50, (i+1)/50), 1.0 in the last,
//   groups         submissions joined by pairs at or above the threshold,
//                   two or more, largest first: {submissions, pairs, max_score},
//   pairs          the listed pairs by score descending, ties by path:
//                   {rank, a, b, score, logit, class, margin, file_a, file_b,
//                    file_pairs: [{file_a, file_b, score, logit}] best first
//                    (at most 20), evidence}
//   sources        html only: {"<file id>": text} for the files listed pairs
//                   name, and {"base:<i>": text} for the starter files.
//
// evidence: {fragments: [{a: span, b: span, tokens}], coverage_a,
// coverage_b, starter_a: [span], starter_b: [span], model: {bias, logit,
// terms: [{filter, weight, a_value, b_value, term, a: place | null,
// b: place | null}]}} with span {start_byte, end_byte, start_line, end_line}
// and place {window, start_byte, end_byte, start_line, start_column,
// end_line, end_column}. Bytes are half-open offsets into the file as read;
// lines are 1-based and end at line feeds; columns are 1-based code points,
// the end column just past the last character. Scores, logits and model
// values are single-precision values widened exactly; margin is score minus
// threshold in double precision, as in `tessil analyze`.
#pragma once

#include <string>
#include <vector>

#include "app/commands/documents.h"
#include "app/commands/json_writer.h"
#include "cli/compare/comparison.h"

namespace tessil::cli {

struct Provenance {
  std::string generated_at;
  std::vector<std::string> command_line;
  app::DeploymentDescriptor deployment;
};

// The generation time: SOURCE_DATE_EPOCH when it is set to a decimal count
// of seconds, else now; as "YYYY-MM-DDTHH:MM:SSZ".
[[nodiscard]] std::string generation_time();

// The document of `run`, with the `sources` member when `with_sources`.
[[nodiscard]] std::string compare_document(const Comparison& run, const Provenance& provenance, app::JsonForm form,
                                           bool with_sources);

}  // namespace tessil::cli
