// The `tessil compare` document as the page holds it once read (the members
// are described in cli/compare/compare_document.h; document_reader.ts checks
// each of them). The command writes it; the page only shows it.

// Names (paths, submissions) are shown as every format shows them: an
// ordinary name as it is, one with bytes that are not UTF-8, controls,
// quotes and the like as its quoted display string, followed then by
// `<member>_bytes`, the name's bytes in lower-case hex.

/** Half-open UTF-8 byte offsets into the file as read; lines 1-based. */
export interface ByteRange {
  start_byte: number;
  end_byte: number;
  start_line: number;
  end_line: number;
}

/** Where a filter of the model peaked: its window, and columns in code points, 1-based. */
export interface Window extends ByteRange {
  window: number;
  start_column: number;
  end_column: number;
}

export interface Fragment {
  a: ByteRange;
  b: ByteRange;
  tokens: number;
}

export interface Term {
  filter: number;
  weight: number;
  a_value: number;
  b_value: number;
  term: number;
  /** null: the filter stays at 0 on that file. */
  a: Window | null;
  b: Window | null;
}

export interface ModelAccount {
  bias: number;
  logit: number;
  terms: Term[];
}

/** The model's account of a unit against its match: bias, logit and the 32 terms in filter order. */
export interface UnitAccount {
  bias: number;
  logit: number;
  terms: number[];
}

export const UNIT_KINDS = ['function', 'class', 'method', 'statements'] as const;
export type UnitKind = (typeof UNIT_KINDS)[number];

/** A unit of a file the model sees whole: a function, class or method, or the statements between them. */
export interface CodeUnit {
  kind: UnitKind;
  /** "" for module statements; a class's name for its statements. */
  name: string;
  /** 0 for a whole unit; 1, 2, … for the overlapping pieces of one over 1024 tokens. */
  piece: number;
  span: ByteRange;
  /** The index, among the other file's units, of the one the model scores highest against it. */
  match: number;
  model_score: number;
  model_logit: number;
  /** In the HTML report, and in JSON with --account; null otherwise. */
  model: UnitAccount | null;
}

/** The evidence of a pair's own file pair. */
export interface Evidence {
  fragments: Fragment[];
  /** Shared tokens over the tokens outside starter and task-forced code. */
  coverage_a: number;
  coverage_b: number;
  starter_a: ByteRange[];
  starter_b: ByteRange[];
  /** Code found in more of the submissions than options.task_forced_share (outside starter code). */
  task_forced_a: ByteRange[];
  task_forced_b: ByteRange[];
  /** In the HTML report, and in JSON with --account; null otherwise. */
  model: ModelAccount | null;
  /**
   * Every unit of file_a in source order, each with its best match in units_b; units_b the same for file_b.
   * In the HTML report, and in JSON with --account; empty otherwise.
   */
  units_a: CodeUnit[];
  units_b: CodeUnit[];
}

export interface FilePair {
  file_a: number;
  file_b: number;
  similarity: number;
  shared_fingerprints: number;
  model_score: number;
  model_logit: number;
}

export const CLASS_NAMES = ['Similar', 'Not similar'] as const;
export type ClassName = (typeof CLASS_NAMES)[number];

export interface Pair {
  /** 1-based: the pair's place in `pairs`. */
  rank: number;
  a: string;
  a_bytes?: string;
  b: string;
  b_bytes?: string;
  /** The share of the smaller side's kept fingerprints that the other side also holds, scaled down while little of it is theirs alone; at least the share of all fingerprints in common when the two are nearly the same as a whole. */
  similarity: number;
  /** "Similar" at or above summary.threshold. */
  class: ClassName;
  /** similarity − threshold. */
  margin: number;
  shared_fingerprints: number;
  /** The tokens of the pair's own file pair inside its fragments. */
  shared_tokens_a: number;
  shared_tokens_b: number;
  longest_fragment: Fragment | null;
  /** The deployed model's whole-file output for the pair's own file pair, as `tessil analyze` gives it. */
  model_score: number;
  model_logit: number;
  /** Which side was handed in first, by --info's times; null when unknown. */
  first: 'a' | 'b' | 'same' | null;
  /** Ids in `files`: the pair's own file pair, which the evidence is for. */
  file_a: number;
  file_b: number;
  /** Best first; the first is the pair's own. */
  file_pairs: FilePair[];
  /** null when the document carries none for this pair. */
  evidence: Evidence | null;
}

export interface Skip {
  code: string;
  message: string;
}

/** A notebook's code cell, placed in the notebook's compared text. */
export interface Cell {
  /** Its number among all the notebook's cells, from 1. */
  cell: number;
  first_line: number;
  lines: number;
}

export interface FileEntry {
  /** Its index in `files`. */
  id: number;
  /** An archive member's is ARCHIVE!/MEMBER. */
  path: string;
  path_bytes?: string;
  submission: string;
  submission_bytes?: string;
  bytes: number;
  /** null when the file was not read whole. */
  sha256: string | null;
  /** null exactly when the file was skipped. */
  tokens: number | null;
  /** Of the text compared. */
  lines: number | null;
  skip: Skip | null;
  /** The encoding a legacy file was converted from; null: UTF-8 as it was. */
  decoded_from: string | null;
  /** A notebook's code cells; null for a script. */
  cells: Cell[] | null;
}

/** A submission, with who handed it in and when as --info says (null and [] where it says nothing). */
export interface Submission {
  name: string;
  name_bytes?: string;
  display_name: string | null;
  /** As --info wrote it. */
  submitted: string | null;
  labels: string[];
}

/** What --info matched. */
export interface InfoReport {
  file: string;
  /** Rows naming no submission. */
  unmatched_rows: { line: number; path: string }[];
  submissions_without_row: string[];
}

export interface BaseFile {
  path: string;
  path_bytes?: string;
  bytes: number;
  sha256: string;
  tokens: number;
}

export interface Group {
  submissions: string[];
  pairs: number;
  max_similarity: number;
}

export interface Histogram {
  bins: number;
  /** `bins` counts of every pair's similarity; bin i holds [i/bins, (i+1)/bins), 1.0 in the last. */
  counts: number[];
}

export interface Summary {
  files: number;
  usable: number;
  skipped: number;
  skipped_by_reason: Record<string, number>;
  submissions: number;
  /** --by-folder: the submission folders with no usable file. */
  empty_submissions: string[];
  base_files: number;
  /** Every submission pair. */
  pairs: number;
  /** Those sharing a kept fingerprint; every other pair has similarity 0. */
  pairs_sharing_code: number;
  /** Distinct, outside starter code. */
  fingerprints: number;
  /** Of them, those left out as forced by the task. */
  task_forced_fingerprints: number;
  pairs_listed: number;
  pairs_at_or_above_threshold: number;
  /** Of options.min_similarity; null when there is none. */
  pairs_at_or_above_min_similarity: number | null;
  /** Of similarity. */
  threshold: number;
  /** The deployed model's, for model_score. */
  model_threshold: number;
}

/** The deployment descriptor, as `tessil info` prints it (a type, so that its members can be listed). */
export type Deployment = {
  schema_version: number;
  experiment_id: string;
  model_family: string;
  representation: string;
  parameter_count: number;
  threshold: number;
  artifact_sha256: string;
  vocabulary_digest: string | null;
  artifact_bytes: number;
  vocabulary_bytes: number;
  max_source_bytes: number;
  development: boolean;
  artifact_verified: boolean;
};

export interface Options {
  by_folder: boolean;
  include: string[];
  /** null: no --min-similarity. */
  min_similarity: number | null;
  top: number;
  at_least: number;
  base: string[];
  task_forced_share: number;
  /** Whether the evidence holds the model's account. */
  account: boolean;
  fingerprint: { k: number; window: number };
}

export interface CompareDocument {
  schema_version: 2;
  kind: 'tessil-compare';
  /** UTC, "YYYY-MM-DDTHH:MM:SSZ". */
  generated_at: string;
  command_line: string[];
  deployment: Deployment;
  options: Options;
  summary: Summary;
  files: FileEntry[];
  base_files: BaseFile[];
  submissions: Submission[];
  /** null without --info. */
  info: InfoReport | null;
  /** Layouts that look one level too high, --info rows or submissions left unmatched. */
  warnings: string[];
  histogram: Histogram;
  groups: Group[];
  pairs: Pair[];
  /** The text of each file a listed pair names, by file id, and of each starter file as "base:<i>"; empty in JSON. */
  sources: Record<string, string>;
}
