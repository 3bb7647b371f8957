// The `tessil compare` document: one JSON object that the json format
// prints and the html report embeds (with its `sources`).
//
// Names (paths, submissions, the command line's arguments, globs) are shown
// as every format shows them (app/commands/text_escapes.h, shown_name): an
// ordinary name as it is; a name holding bytes that are not UTF-8, a
// control, a direction control, an invisible or unusual space character, a
// '"' or a '\' as its quoted display string, e.g. the seven characters
// "s\xFF" (quotes included) for the folder s<FF>, so the document stays
// valid JSON and two distinct names never read the same. A name member
// shown so is followed by `<member>_bytes`, the name's bytes in lower-case
// hex (files: path_bytes, submission_bytes; base_files: path_bytes; pairs:
// a_bytes, b_bytes), from which the name is recovered exactly.
//
// Members, in order:
//
//   schema_version 2, kind "tessil-compare",
//   generated_at   UTC "YYYY-MM-DDTHH:MM:SSZ" (SOURCE_DATE_EPOCH fixes it),
//   command_line   the arguments, "tessil" and "compare" first,
//   deployment     exactly the object `tessil info` prints,
//   options        {by_folder, include, min_similarity (null: none), top,
//                   at_least, base, task_forced_share, account (whether
//                   the evidence holds the model's account),
//                   fingerprint: {k, window}} as used,
//   summary        {files, usable, skipped, skipped_by_reason: {CODE: n},
//                   submissions, empty_submissions (--by-folder: the
//                   folders with no usable file), base_files, pairs (every
//                   submission pair), pairs_sharing_code (those sharing a
//                   kept fingerprint; every other pair has similarity 0),
//                   fingerprints (distinct, outside starter code),
//                   task_forced_fingerprints (of them, held by more than
//                   task_forced_share of the submissions: left out like
//                   starter code), pairs_listed, pairs_at_or_above_threshold,
//                   pairs_at_or_above_min_similarity (pairs sharing code
//                   at or above options.min_similarity, null when none), threshold (of
//                   similarity), model_threshold (the deployed model's)},
//   files          every file found, by path: {id, path, submission, bytes,
//                   sha256, tokens, lines, skip: null | {code, message},
//                   decoded_from, cells}; an archive member's path is
//                   ARCHIVE!/MEMBER; sha256 null when not read whole, tokens
//                   and lines null when skipped; bytes and sha256 of the
//                   bytes as found, lines of the text compared; decoded_from
//                   the encoding a legacy file was converted from (null:
//                   UTF-8 as it was); cells a notebook's code cells, null
//                   for a script: [{cell (its number among all the
//                   notebook's cells, from 1), first_line, lines}] placing
//                   each in the compared text; skip codes (source_walk.h)
//                   UNREADABLE, TOO_LARGE, NOT_UTF8, BLANK, OUTSIDE_TREE,
//                   LINKED_TWICE, FOUND_TWICE, UNREADABLE_ARCHIVE,
//                   ARCHIVE_REFUSED, UNSAFE_NAME, LINK_MEMBER,
//                   SPECIAL_MEMBER, NESTED_TOO_DEEP, BAD_NOTEBOOK,
//                   NOT_PYTHON, UNDECODABLE,
//   base_files     [{path, bytes, sha256, tokens}],
//   submissions    every submission by name: {name, display_name,
//                   submitted (as --info wrote it), labels}, null and []
//                   where --info says nothing,
//   info           null without --info, else {file, unmatched_rows:
//                   [{line, path}] (rows naming no submission),
//                   submissions_without_row: [name]},
//   warnings       [text]: --by-folder layouts that look one level too high
//                   and --info rows or submissions left unmatched, as on
//                   standard error,
//   histogram      {bins: 50, counts}: the similarity of every pair, bin i
//                   holds [i/50, (i+1)/50), 1.0 in the last, pairs sharing
//                   nothing in bin 0,
//   groups         submissions joined by pairs at or above the threshold,
//                   two or more, largest first:
//                   {submissions, pairs, max_similarity},
//   pairs          the listed pairs by similarity descending, then by shared
//                   fingerprints descending, ties by path:
//                   {rank, a, b, similarity, class, margin,
//                    shared_fingerprints, shared_tokens_a, shared_tokens_b,
//                    longest_fragment: {a: span, b: span, tokens} | null,
//                    model_score, model_logit, file_a, file_b, first
//                    ("a", "b", "same" by --info's times; null unknown),
//                    file_pairs: [{file_a, file_b, similarity,
//                    shared_fingerprints, model_score, model_logit}] best
//                    first (at most 20; the first is the pair's own),
//                    evidence}
//   sources        html only: {"<file id>": text} for the files listed pairs
//                   name, and {"base:<i>": text} for the starter files.
//
// similarity: the share of the smaller side's kept fingerprints (winnowed
// grams of canonical keys, starter and task-forced code left out) that the
// other side also holds, scaled down while less than a few fingerprints' worth
// of what they share is theirs alone, and at least the Jaccard share of all
// their fingerprints when the two are nearly the same as a whole, 0.7 or
// more, task-forced code included (similarity.h); with --by-folder a side
// is all of a submission's files. The fragments of a pair whose own file
// pair is nearly the same take in task-forced code too. class is "Similar" at or above the threshold, else "Not
// similar"; margin is similarity minus threshold. shared_tokens_a and _b count the tokens of the pair's own file pair
// inside its fragments (the same on both sides, since a fragment is a run of equal keys). model_score and model_logit
// are the deployed model's whole-file output for the pair's own file pair, exactly the bits `tessil analyze A B` gives;
// they take no part in the ranking.
//
// evidence (of the pair's own file pair): {fragments: [{a: span, b: span,
// tokens}] (outside starter and task-forced code, save the tokens of a kept
// fingerprint both files hold, which the similarity counts),
// coverage_a, coverage_b (shared tokens over the tokens the fragments may
// take), starter_a: [span], starter_b: [span],
// task_forced_a: [span], task_forced_b: [span] (outside starter code),
// model, units_a, units_b} with model, units_a and units_b present in html
// and with --account only (so that a JSON of many pairs stays small);
// model: {bias, logit, terms: [{filter, weight, a_value, b_value, term,
// a: place | null, b: place | null}]}. units_a: every unit of file_a in
// source order (top-level functions and classes, methods, the statements
// between them; a unit over 1024 tokens in overlapping pieces of 1024,
// cli/compare/code_units.h), each {kind: "function" | "class" | "method" |
// "statements", name ("" for module statements; a class's name for its
// statements), piece (0 for a whole unit, else 1, 2, ...), span, match (the
// index in units_b of the unit the model scores highest against it, the
// first of equals), model_score, model_logit (each unit encoded alone,
// exactly as `tessil analyze` encodes a source), model ({bias, logit,
// terms: [32 numbers, filter order]})}; units_b the
// same for file_b against units_a. Unit matches take no part in the
// similarity. span {start_byte, end_byte, start_line, end_line}
// and place {window, start_byte, end_byte, start_line, start_column,
// end_line, end_column}. Bytes are half-open offsets into the file as read;
// lines are 1-based and end at line feeds; columns are 1-based code points,
// the end column just past the last character. Model scores, logits and
// values are single-precision values widened exactly.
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

// The document of `run`, with the `sources` member when `with_sources` and
// each pair's model account when the run has it.
[[nodiscard]] std::string compare_document(const Comparison& run, const Provenance& provenance, app::JsonForm form,
                                           bool with_sources);

}  // namespace tessil::cli
