// The `tessil compare` document as the report page reads it. The command
// writes it; the page only shows it, so these types follow its members.

export interface ByteRange {
  start_byte: number;
  end_byte: number;
  start_line: number;
  end_line: number;
}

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
  a: Window | null;
  b: Window | null;
}

export interface Evidence {
  fragments: Fragment[];
  coverage_a: number;
  coverage_b: number;
  starter_a: ByteRange[];
  starter_b: ByteRange[];
  model: { bias: number; logit: number; terms: Term[] };
}

export interface FilePair {
  file_a: number;
  file_b: number;
  score: number;
  logit: number;
}

export interface Pair {
  rank: number;
  a: string;
  b: string;
  score: number;
  logit: number;
  class: string;
  margin: number;
  file_a: number;
  file_b: number;
  file_pairs: FilePair[];
  evidence: Evidence | null;
}

export interface Skip {
  code: string;
  message: string;
}

export interface FileEntry {
  id: number;
  path: string;
  submission: string;
  bytes: number | null;
  sha256: string | null;
  tokens: number | null;
  lines: number | null;
  skip: Skip | null;
}

export interface BaseFile {
  path: string;
  bytes: number | null;
  sha256: string | null;
  tokens: number | null;
}

export interface Group {
  submissions: string[];
  pairs: number;
  max_score: number;
}

export interface Summary {
  files: number;
  usable: number;
  skipped: number;
  submissions: number;
  /** --by-folder: the submission folders with no usable file; absent in older documents. */
  empty_submissions?: string[];
  base_files: number;
  pairs_scored: number;
  pairs_listed: number;
  pairs_at_or_above_threshold: number;
  threshold: number;
}

export interface CompareDocument {
  schema_version: number;
  kind: string;
  generated_at: string;
  command_line: string[];
  deployment: Record<string, unknown>;
  options: Record<string, unknown>;
  summary: Summary;
  files: FileEntry[];
  base_files: BaseFile[];
  histogram: { bins: number; counts: number[] };
  groups: Group[];
  pairs: Pair[];
  sources: Record<string, string>;
}

// Schema 2 ranks pairs by similarity (the share of the smaller side's code
// found in the other) and keeps the model's whole-file score beside it as
// model_score. Until the views show its members, they read a schema 2
// document under the names of schema 1: similarity where the score was, the
// model's logit where the logit was.
interface SchemaTwo extends Partial<CompareDocument> {
  summary: Summary & { pairs: number };
  groups: (Group & { max_similarity: number })[];
  pairs: (Pair & { similarity: number; model_logit: number })[];
}

function underSchemaOneNames(document: SchemaTwo): Partial<CompareDocument> {
  return {
    ...document,
    summary: { ...document.summary, pairs_scored: document.summary.pairs },
    groups: (document.groups ?? []).map((group) => ({ ...group, max_score: group.max_similarity })),
    pairs: (document.pairs ?? []).map((pair) => ({
      ...pair,
      score: pair.similarity,
      logit: pair.model_logit,
      file_pairs: pair.file_pairs.map((files) => {
        const two = files as FilePair & { similarity: number; model_logit: number };
        return { ...files, score: two.similarity, logit: two.model_logit };
      }),
    })),
  };
}

/** Reads the document text; throws an Error with a reader's message when it is not one. */
export function readDocument(text: string): CompareDocument {
  const value: unknown = JSON.parse(text);
  if (typeof value !== 'object' || value === null || Array.isArray(value)) {
    throw new Error('The embedded data is not a comparison document.');
  }
  const read = value as Partial<CompareDocument>;
  if (read.kind !== 'tessil-compare' || (read.schema_version !== 1 && read.schema_version !== 2)) {
    throw new Error('The embedded data is not a comparison document of schema version 1 or 2.');
  }
  const document = read.schema_version === 2 ? underSchemaOneNames(value as SchemaTwo) : read;
  return {
    ...document,
    command_line: document.command_line ?? [],
    deployment: document.deployment ?? {},
    options: document.options ?? {},
    files: document.files ?? [],
    base_files: document.base_files ?? [],
    histogram: document.histogram ?? { bins: 0, counts: [] },
    groups: document.groups ?? [],
    pairs: document.pairs ?? [],
    sources: document.sources ?? {},
  } as CompareDocument;
}
