// The checked reader of the compare document embedded in the report: every
// member the page uses is read for its type and range, and the ids and byte
// ranges that point into other members are checked against them, so a view
// never meets a value it cannot show. Members the page does not know are
// left out. A fault throws a MalformedDocument that names its place.

import {
  CLASS_NAMES,
  type BaseFile,
  type ByteRange,
  type Cell,
  type CodeUnit,
  type CompareDocument,
  type Deployment,
  type Evidence,
  type FileEntry,
  type FilePair,
  type Fragment,
  type Group,
  type Histogram,
  type InfoReport,
  type ModelAccount,
  type Options,
  type Pair,
  type Skip,
  type Submission,
  type Summary,
  type Term,
  type UnitAccount,
  type Window,
  UNIT_KINDS,
} from './document';
import {
  describe,
  fail,
  isRecord,
  MalformedDocument,
  Members,
  type Read,
  readBoolean,
  readCount,
  readCountFrom,
  readDigest,
  readExactly,
  readFinite,
  readList,
  readMatching,
  readNullable,
  readOneOf,
  readRecord,
  readText,
  readUnit,
} from './json_reader';
import { utf8ByteLength } from './utf8_offsets';

export const NOT_JSON = 'The embedded data is not JSON.';
export const NOT_A_DOCUMENT = 'The embedded data is not a comparison document.';
export const SCHEMA_VERSION = 2;

const FIRST_SIDES = ['a', 'b', 'same'] as const;
const readNameBytes = readMatching(/^(?:[0-9a-f]{2})+$/, 'the bytes of a name in lower-case hex');

/** `{ [name]_bytes: hex }` when the member follows the name `name` (shown quoted), else nothing. */
function nameBytes<K extends string>(m: Members, name: K): { [P in `${K}_bytes`]?: string } {
  const bytes = m.maybe(`${name}_bytes`, readNameBytes);
  return bytes === undefined ? {} : ({ [`${name}_bytes`]: bytes } as { [P in `${K}_bytes`]?: string });
}
const GENERATED_AT = /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}Z$/;
const readLine = readCountFrom(1);
const readTexts = readList(readText);

function readDeployment(value: unknown, at: string): Deployment {
  const d = Members.of(value, at);
  return {
    schema_version: d.read('schema_version', readExactly(1)),
    experiment_id: d.read('experiment_id', readText),
    model_family: d.read('model_family', readText),
    representation: d.read('representation', readText),
    parameter_count: d.read('parameter_count', readCount),
    threshold: d.read('threshold', readUnit),
    artifact_sha256: d.read('artifact_sha256', readDigest),
    vocabulary_digest: d.read('vocabulary_digest', readNullable(readDigest)),
    artifact_bytes: d.read('artifact_bytes', readCount),
    vocabulary_bytes: d.read('vocabulary_bytes', readCount),
    max_source_bytes: d.read('max_source_bytes', readCountFrom(1)),
    development: d.read('development', readBoolean),
    artifact_verified: d.read('artifact_verified', readBoolean),
  };
}

function readOptions(value: unknown, at: string): Options {
  const o = Members.of(value, at);
  const fingerprint = o.members('fingerprint');
  return {
    by_folder: o.read('by_folder', readBoolean),
    include: o.read('include', readTexts),
    min_similarity: o.read('min_similarity', readNullable(readUnit)),
    top: o.read('top', readCount),
    at_least: o.read('at_least', readCount),
    base: o.read('base', readTexts),
    task_forced_share: o.read('task_forced_share', readUnit),
    account: o.read('account', readBoolean),
    fingerprint: { k: fingerprint.read('k', readCountFrom(1)), window: fingerprint.read('window', readCountFrom(1)) },
  };
}

function readSummary(value: unknown, at: string): Summary {
  const s = Members.of(value, at);
  const summary: Summary = {
    files: s.read('files', readCount),
    usable: s.read('usable', readCount),
    skipped: s.read('skipped', readCount),
    skipped_by_reason: s.read('skipped_by_reason', readRecord(readCountFrom(1))),
    submissions: s.read('submissions', readCount),
    empty_submissions: s.read('empty_submissions', readTexts),
    base_files: s.read('base_files', readCount),
    pairs: s.read('pairs', readCount),
    pairs_sharing_code: s.read('pairs_sharing_code', readCount),
    fingerprints: s.read('fingerprints', readCount),
    task_forced_fingerprints: s.read('task_forced_fingerprints', readCount),
    pairs_listed: s.read('pairs_listed', readCount),
    pairs_at_or_above_threshold: s.read('pairs_at_or_above_threshold', readCount),
    pairs_at_or_above_min_similarity: s.read('pairs_at_or_above_min_similarity', readNullable(readCount)),
    threshold: s.read('threshold', readUnit),
    model_threshold: s.read('model_threshold', readUnit),
  };
  s.require(
    summary.pairs_sharing_code <= summary.pairs,
    'pairs_sharing_code',
    `${summary.pairs_sharing_code} of ${summary.pairs} pairs`,
  );
  s.require(
    summary.task_forced_fingerprints <= summary.fingerprints,
    'task_forced_fingerprints',
    `${summary.task_forced_fingerprints} of ${summary.fingerprints} fingerprints`,
  );
  s.require(
    summary.usable + summary.skipped === summary.files,
    'usable',
    `${summary.usable} usable and ${summary.skipped} skipped do not make the ${summary.files} files found`,
  );
  const byReason = Object.values(summary.skipped_by_reason).reduce((sum, count) => sum + count, 0);
  s.require(
    byReason === summary.skipped,
    'skipped_by_reason',
    `they add up to ${byReason}, the files skipped to ${summary.skipped}`,
  );
  return summary;
}

const readCell: Read<Cell> = (value, at) => {
  const c = Members.of(value, at);
  return {
    cell: c.read('cell', readLine),
    first_line: c.read('first_line', readLine),
    lines: c.read('lines', readCount),
  };
};

const readSubmission: Read<Submission> = (value, at) => {
  const s = Members.of(value, at);
  return {
    name: s.read('name', readText),
    ...nameBytes(s, 'name'),
    display_name: s.read('display_name', readNullable(readText)),
    submitted: s.read('submitted', readNullable(readText)),
    labels: s.read('labels', readTexts),
  };
};

const readInfo: Read<InfoReport> = (value, at) => {
  const i = Members.of(value, at);
  const readRow: Read<InfoReport['unmatched_rows'][number]> = (row, rowAt) => {
    const r = Members.of(row, rowAt);
    return { line: r.read('line', readLine), path: r.read('path', readText) };
  };
  return {
    file: i.read('file', readText),
    unmatched_rows: i.read('unmatched_rows', readList(readRow)),
    submissions_without_row: i.read('submissions_without_row', readTexts),
  };
};

const readSkip: Read<Skip> = (value, at) => {
  const s = Members.of(value, at);
  return { code: s.read('code', readText), message: s.read('message', readText) };
};

function readFile(value: unknown, at: string, id: number): FileEntry {
  const f = Members.of(value, at);
  const file: FileEntry = {
    id: f.read('id', readExactly(id)),
    path: f.read('path', readText),
    ...nameBytes(f, 'path'),
    submission: f.read('submission', readText),
    ...nameBytes(f, 'submission'),
    bytes: f.read('bytes', readCount),
    sha256: f.read('sha256', readNullable(readDigest)),
    tokens: f.read('tokens', readNullable(readCount)),
    lines: f.read('lines', readNullable(readCount)),
    skip: f.read('skip', readNullable(readSkip)),
    decoded_from: f.read('decoded_from', readNullable(readText)),
    cells: f.read('cells', readNullable(readList(readCell))),
  };
  f.require((file.skip === null) === (file.tokens !== null), 'tokens', 'null exactly when the file is skipped');
  f.require((file.skip === null) === (file.lines !== null), 'lines', 'null exactly when the file is skipped');
  return file;
}

const readBaseFile: Read<BaseFile> = (value, at) => {
  const b = Members.of(value, at);
  return {
    path: b.read('path', readText),
    ...nameBytes(b, 'path'),
    bytes: b.read('bytes', readCount),
    sha256: b.read('sha256', readDigest),
    tokens: b.read('tokens', readCount),
  };
};

function readHistogram(value: unknown, at: string): Histogram {
  const h = Members.of(value, at);
  const bins = h.read('bins', readCountFrom(1));
  const counts = h.read('counts', readList(readCount));
  h.require(counts.length === bins, 'counts', `${counts.length} counts for ${bins} bins`);
  return { bins, counts };
}

const readGroup: Read<Group> = (value, at) => {
  const g = Members.of(value, at);
  const group = {
    submissions: g.read('submissions', readTexts),
    pairs: g.read('pairs', readCountFrom(1)),
    max_similarity: g.read('max_similarity', readUnit),
  };
  g.require(group.submissions.length >= 2, 'submissions', `a group of ${group.submissions.length}`);
  return group;
};

/** The source texts, by file id or "base:<i>"; keys that name no file are faults. */
function readSources(value: unknown, at: string, files: number, baseFiles: number): Record<string, string> {
  const sources = readRecord(readText)(value, at);
  for (const key of Object.keys(sources)) {
    const id = /^(base:)?(0|[1-9]\d*)$/.exec(key);
    const index = Number(id?.[2] ?? -1);
    if (!id || index >= (id[1] ? baseFiles : files)) {
      throw new MalformedDocument(at, `the key ${JSON.stringify(key)} names no file of the document`);
    }
  }
  return sources;
}

/**
 * What a pair's ranges may point into: each file's length in bytes, of its
 * text in `sources` when it is there (what the page cuts), else as found.
 */
class FileExtents {
  private readonly bytes = new Map<number, number>();

  constructor(
    private readonly files: FileEntry[],
    private readonly sources: Record<string, string>,
  ) {}

  /** The id at `at`, checked to name a file of the document. */
  readId(value: unknown, at: string): number {
    const id = readCount(value, at);
    return id < this.files.length ? id : fail(at, `a file id below ${this.files.length}`, value);
  }

  bytesOf(id: number): number {
    let bytes = this.bytes.get(id);
    if (bytes === undefined) {
      const text = this.sources[String(id)];
      bytes = text === undefined ? (this.files[id]?.bytes ?? 0) : utf8ByteLength(text);
      this.bytes.set(id, bytes);
    }
    return bytes;
  }
}

/** The byte and line ranges of a range in a file of `bytes` bytes. */
function checkRange(r: Members, range: ByteRange, bytes: number): void {
  r.require(
    range.end_byte >= range.start_byte,
    'end_byte',
    `${range.end_byte} is before start_byte ${range.start_byte}`,
  );
  r.require(range.end_byte <= bytes, 'end_byte', `${range.end_byte} is past the end of the file (${bytes} bytes)`);
  r.require(
    range.end_line >= range.start_line,
    'end_line',
    `${range.end_line} is before start_line ${range.start_line}`,
  );
}

const readRangeIn =
  (bytes: number): Read<ByteRange> =>
  (value, at) => {
    const r = Members.of(value, at);
    const range = {
      start_byte: r.read('start_byte', readCount),
      end_byte: r.read('end_byte', readCount),
      start_line: r.read('start_line', readLine),
      end_line: r.read('end_line', readLine),
    };
    checkRange(r, range, bytes);
    return range;
  };

const readWindowIn =
  (bytes: number): Read<Window> =>
  (value, at) => {
    const w = Members.of(value, at);
    const window = {
      window: w.read('window', readCount),
      start_byte: w.read('start_byte', readCount),
      end_byte: w.read('end_byte', readCount),
      start_line: w.read('start_line', readLine),
      start_column: w.read('start_column', readLine),
      end_line: w.read('end_line', readLine),
      end_column: w.read('end_column', readLine),
    };
    checkRange(w, window, bytes);
    return window;
  };

const readFragmentIn =
  (bytesA: number, bytesB: number): Read<Fragment> =>
  (value, at) => {
    const f = Members.of(value, at);
    return {
      a: f.read('a', readRangeIn(bytesA)),
      b: f.read('b', readRangeIn(bytesB)),
      tokens: f.read('tokens', readCountFrom(1)),
    };
  };

function readModelAccount(value: unknown, at: string, bytesA: number, bytesB: number): ModelAccount {
  const m = Members.of(value, at);
  const readTerm: Read<Term> = (item, itemAt) => {
    const t = Members.of(item, itemAt);
    return {
      filter: t.read('filter', readCount),
      weight: t.read('weight', readFinite),
      a_value: t.read('a_value', readFinite),
      b_value: t.read('b_value', readFinite),
      term: t.read('term', readFinite),
      a: t.read('a', readNullable(readWindowIn(bytesA))),
      b: t.read('b', readNullable(readWindowIn(bytesB))),
    };
  };
  return {
    bias: m.read('bias', readFinite),
    logit: m.read('logit', readFinite),
    terms: m.read('terms', readList(readTerm)),
  };
}

const readUnitAccount: Read<UnitAccount> = (value, at) => {
  const m = Members.of(value, at);
  return {
    bias: m.read('bias', readFinite),
    logit: m.read('logit', readFinite),
    terms: m.read('terms', readList(readFinite)),
  };
};

/** The units of a file of `bytes` bytes, whose matches are among `others` units. */
const readUnitsIn =
  (bytes: number, others: number): Read<CodeUnit[]> =>
  (value, at) =>
    readList<CodeUnit>((item, itemAt) => {
      const u = Members.of(item, itemAt);
      const match = u.read('match', readCount);
      u.require(match < others, 'match', `${match} names no unit of the other file (it has ${others})`);
      return {
        kind: u.read('kind', readOneOf(UNIT_KINDS)),
        name: u.read('name', readText),
        piece: u.read('piece', readCount),
        span: u.read('span', readRangeIn(bytes)),
        match,
        model_score: u.read('model_score', readUnit),
        model_logit: u.read('model_logit', readFinite),
        model: u.optional('model', readUnitAccount, null),
      };
    })(value, at);

/** How many items the list member `name` holds (0 when it is not a list: reading it says so). */
const listLength = (m: Members, name: string) => {
  const list = m.value[name];
  return Array.isArray(list) ? list.length : 0;
};

function readEvidence(value: unknown, at: string, bytesA: number, bytesB: number): Evidence {
  const e = Members.of(value, at);
  return {
    fragments: e.read('fragments', readList(readFragmentIn(bytesA, bytesB))),
    coverage_a: e.read('coverage_a', readUnit),
    coverage_b: e.read('coverage_b', readUnit),
    starter_a: e.read('starter_a', readList(readRangeIn(bytesA))),
    starter_b: e.read('starter_b', readList(readRangeIn(bytesB))),
    task_forced_a: e.read('task_forced_a', readList(readRangeIn(bytesA))),
    task_forced_b: e.read('task_forced_b', readList(readRangeIn(bytesB))),
    model: e.optional('model', (model, modelAt) => readModelAccount(model, modelAt, bytesA, bytesB), null),
    units_a: e.optional('units_a', readUnitsIn(bytesA, listLength(e, 'units_b')), []),
    units_b: e.optional('units_b', readUnitsIn(bytesB, listLength(e, 'units_a')), []),
  };
}

function readPair(value: unknown, at: string, rank: number, extents: FileExtents): Pair {
  const p = Members.of(value, at);
  const readId: Read<number> = (id, idAt) => extents.readId(id, idAt);
  const readFilePair: Read<FilePair> = (item, itemAt) => {
    const f = Members.of(item, itemAt);
    return {
      file_a: f.read('file_a', readId),
      file_b: f.read('file_b', readId),
      similarity: f.read('similarity', readUnit),
      shared_fingerprints: f.read('shared_fingerprints', readCount),
      model_score: f.read('model_score', readUnit),
      model_logit: f.read('model_logit', readFinite),
    };
  };
  const fileA = p.read('file_a', readId);
  const fileB = p.read('file_b', readId);
  const [bytesA, bytesB] = [extents.bytesOf(fileA), extents.bytesOf(fileB)];
  return {
    rank: p.read('rank', readExactly(rank)),
    a: p.read('a', readText),
    ...nameBytes(p, 'a'),
    b: p.read('b', readText),
    ...nameBytes(p, 'b'),
    similarity: p.read('similarity', readUnit),
    class: p.read('class', readOneOf(CLASS_NAMES)),
    margin: p.read('margin', readFinite),
    shared_fingerprints: p.read('shared_fingerprints', readCount),
    shared_tokens_a: p.read('shared_tokens_a', readCount),
    shared_tokens_b: p.read('shared_tokens_b', readCount),
    longest_fragment: p.read('longest_fragment', readNullable(readFragmentIn(bytesA, bytesB))),
    model_score: p.read('model_score', readUnit),
    model_logit: p.read('model_logit', readFinite),
    first: p.read('first', readNullable(readOneOf(FIRST_SIDES))),
    file_a: fileA,
    file_b: fileB,
    file_pairs: p.read('file_pairs', readList(readFilePair)),
    evidence: p.optional(
      'evidence',
      (evidence, evidenceAt) => readEvidence(evidence, evidenceAt, bytesA, bytesB),
      null,
    ),
  };
}

/** Reads a parsed document; throws a MalformedDocument at its first fault. */
export function checkDocument(value: unknown): CompareDocument {
  if (!isRecord(value) || value['kind'] !== 'tessil-compare') throw new Error(NOT_A_DOCUMENT);
  const d = Members.of(value, '');
  const version = d.value['schema_version'];
  if (version !== SCHEMA_VERSION) {
    throw new Error(
      `The embedded comparison document is of schema version ${describe(version)}; this page reads version ${SCHEMA_VERSION}.`,
    );
  }
  const summary = d.read('summary', readSummary);
  const files = d.read('files', readList(readFile));
  const baseFiles = d.read('base_files', readList(readBaseFile));
  const submissions = d.read('submissions', readList(readSubmission));
  d.require(
    submissions.length === summary.submissions,
    'submissions',
    `${submissions.length} listed, the summary counts ${summary.submissions}`,
  );
  const sources = d.optional('sources', (v, at) => readSources(v, at, files.length, baseFiles.length), {});
  const extents = new FileExtents(files, sources);
  const pairs = d.read(
    'pairs',
    readList((pair, at, index) => readPair(pair, at, index + 1, extents)),
  );
  d.require(summary.files === files.length, 'summary', `files is ${summary.files}, the files listed ${files.length}`);
  d.require(
    summary.base_files === baseFiles.length,
    'summary',
    `base_files is ${summary.base_files}, the base files listed ${baseFiles.length}`,
  );
  d.require(
    summary.pairs_listed === pairs.length,
    'summary',
    `pairs_listed is ${summary.pairs_listed}, the pairs listed ${pairs.length}`,
  );
  return {
    schema_version: SCHEMA_VERSION,
    kind: 'tessil-compare',
    generated_at: d.read('generated_at', readMatching(GENERATED_AT, 'a UTC time "YYYY-MM-DDTHH:MM:SSZ"')),
    command_line: d.read('command_line', readTexts),
    deployment: d.read('deployment', readDeployment),
    options: d.read('options', readOptions),
    summary,
    files,
    base_files: baseFiles,
    submissions,
    info: d.read('info', readNullable(readInfo)),
    warnings: d.read('warnings', readTexts),
    histogram: d.read('histogram', readHistogram),
    groups: d.read('groups', readList(readGroup)),
    pairs,
    sources,
  };
}

/** Reads the document text; throws an Error whose message says what is wrong and where. */
export function readDocument(text: string): CompareDocument {
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    throw new Error(NOT_JSON);
  }
  try {
    return checkDocument(value);
  } catch (error) {
    if (error instanceof MalformedDocument) {
      throw new Error(`The embedded comparison document is malformed at ${error.at}: ${error.problem}.`, {
        cause: error,
      });
    }
    throw error;
  }
}
