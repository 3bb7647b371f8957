import { describe, expect, it } from 'vitest';
import { NOT_A_DOCUMENT, NOT_JSON, readDocument } from './document_reader';
import { FIXTURE_TEXT, fixtureValue } from './test_fixture';

const MISSING = Symbol('missing');

/** Sets (or, with MISSING, deletes) the member at a place such as "pairs[0].evidence.coverage_a". */
function spoil(root: Record<string, unknown>, place: string, value: unknown): Record<string, unknown> {
  const keys = place.split(/\.|\[(\d+)\]/).filter((key) => key !== undefined && key !== '');
  let target = root;
  for (const key of keys.slice(0, -1)) target = target[key] as Record<string, unknown>;
  const last = keys.at(-1)!;
  if (value === MISSING) delete target[last];
  else target[last] = value;
  return root;
}

const MALFORMED = 'The embedded comparison document is malformed at';

// The figures of the fixture that the faults below name.
const F = readDocument(FIXTURE_TEXT);
const { files, pairs, skipped, fingerprints } = F.summary;
const skippedFile = F.files.findIndex((file) => file.skip !== null);
// The pair of alice and bob: a copy with starter code, task-forced code and fragments in it.
const P = F.pairs.findIndex((pair) => pair.a.endsWith('alice.py') && pair.b.endsWith('bob.py'));
const own = F.pairs[P]!;
const fragment = own.evidence!.fragments[0]!;
const forcedB = own.evidence!.task_forced_b[0]!;
const bytesB = F.files[own.file_b]!.bytes;

describe('readDocument', () => {
  it('reads the document tessil compare makes, every member of it and nothing else', () => {
    // The JSON format carries no sources; the page reads that as none.
    expect(readDocument(FIXTURE_TEXT)).toEqual({ ...JSON.parse(FIXTURE_TEXT), sources: {} });
  });

  it.each([
    ['not JSON', '{"kind":', NOT_JSON],
    ['a list', '[]', NOT_A_DOCUMENT],
    ['null', 'null', NOT_A_DOCUMENT],
    ['another kind', '{"kind":"other","schema_version":1}', NOT_A_DOCUMENT],
    [
      'another schema version',
      '{"kind":"tessil-compare","schema_version":1}',
      'The embedded comparison document is of schema version 1; this page reads version 2.',
    ],
    [
      'a schema version as text',
      '{"kind":"tessil-compare","schema_version":"2"}',
      'The embedded comparison document is of schema version "2"; this page reads version 2.',
    ],
  ])('refuses %s', (_, text, message) => {
    expect(() => readDocument(text)).toThrow(new Error(message));
  });

  // Each row spoils one member of the fixture: its place, the value put there, and the fault read.
  it.each([
    ['summary', MISSING, 'summary: expected an object, found nothing'],
    ['summary.files', -1, 'summary.files: expected a whole number of 0 or more, found -1'],
    ['summary.usable', 1.5, 'summary.usable: expected a whole number of 0 or more, found 1.5'],
    [
      'summary.usable',
      files + 1,
      `summary.usable: ${files + 1} usable and ${skipped} skipped do not make the ${files} files found`,
    ],
    [
      'summary.skipped_by_reason',
      { TOO_LARGE: skipped + 1 },
      `summary.skipped_by_reason: they add up to ${skipped + 1}, the files skipped to ${skipped}`,
    ],
    [
      'summary.skipped_by_reason.TOO_LARGE',
      0,
      'summary.skipped_by_reason.TOO_LARGE: expected a whole number of 1 or more, found 0',
    ],
    ['summary.empty_submissions', 'subs/erin', 'summary.empty_submissions: expected a list, found "subs/erin"'],
    [
      'summary.pairs_sharing_code',
      MISSING,
      'summary.pairs_sharing_code: expected a whole number of 0 or more, found nothing',
    ],
    ['summary.pairs_sharing_code', pairs + 1, `summary.pairs_sharing_code: ${pairs + 1} of ${pairs} pairs`],
    [
      'summary.task_forced_fingerprints',
      fingerprints + 1,
      `summary.task_forced_fingerprints: ${fingerprints + 1} of ${fingerprints} fingerprints`,
    ],
    [
      'summary.pairs_at_or_above_min_similarity',
      '1',
      'summary.pairs_at_or_above_min_similarity: expected a whole number of 0 or more, found "1"',
    ],
    ['summary.threshold', 1.5, 'summary.threshold: expected a number from 0 to 1, found 1.5'],
    ['summary.model_threshold', null, 'summary.model_threshold: expected a number from 0 to 1, found null'],
    [
      'summary.pairs_listed',
      F.pairs.length - 1,
      `summary: pairs_listed is ${F.pairs.length - 1}, the pairs listed ${F.pairs.length}`,
    ],
    ['summary.base_files', 0, 'summary: base_files is 0, the base files listed 1'],
    [
      'generated_at',
      '2026-12-30 10:00',
      'generated_at: expected a UTC time "YYYY-MM-DDTHH:MM:SSZ", found "2026-12-30 10:00"',
    ],
    ['command_line[1]', 7, 'command_line[1]: expected a text, found 7'],
    [
      'deployment.artifact_sha256',
      'AB'.repeat(32),
      `deployment.artifact_sha256: expected a SHA-256 digest (64 lower-case hex digits), found "${'AB'.repeat(20)}"\u2026`,
    ],
    ['deployment.threshold', -0.1, 'deployment.threshold: expected a number from 0 to 1, found -0.1'],
    ['deployment.development', 'yes', 'deployment.development: expected true or false, found "yes"'],
    ['options.min_similarity', 'high', 'options.min_similarity: expected a number from 0 to 1, found "high"'],
    ['options.task_forced_share', 2, 'options.task_forced_share: expected a number from 0 to 1, found 2'],
    ['options.account', 1, 'options.account: expected true or false, found 1'],
    ['options.fingerprint.k', 0, 'options.fingerprint.k: expected a whole number of 1 or more, found 0'],
    ['options.include', [null], 'options.include[0]: expected a text, found null'],
    ['files', {}, 'files: expected a list, found an object'],
    [`files[${files - 1}]`, MISSING, `files[${files - 1}]: expected an object, found null`],
    ['files[1].id', 0, 'files[1].id: expected 1, found 0'],
    ['files[0].sha256', 'abc', 'files[0].sha256: expected a SHA-256 digest (64 lower-case hex digits), found "abc"'],
    [`files[${skippedFile}].skip`, null, `files[${skippedFile}].tokens: null exactly when the file is skipped`],
    ['files[0].lines', null, 'files[0].lines: null exactly when the file is skipped'],
    [`files[${skippedFile}].skip.code`, MISSING, `files[${skippedFile}].skip.code: expected a text, found nothing`],
    [
      'base_files[0].sha256',
      null,
      'base_files[0].sha256: expected a SHA-256 digest (64 lower-case hex digits), found null',
    ],
    ['histogram.counts', [1], 'histogram.counts: 1 counts for 50 bins'],
    ['histogram.counts[49]', -1, 'histogram.counts[49]: expected a whole number of 0 or more, found -1'],
    ['groups[0].submissions', ['subs/alice.py'], 'groups[0].submissions: a group of 1'],
    ['groups[0].max_similarity', 2, 'groups[0].max_similarity: expected a number from 0 to 1, found 2'],
    ['pairs', MISSING, 'pairs: expected a list, found nothing'],
    ['pairs[0].rank', 2, 'pairs[0].rank: expected 1, found 2'],
    ['pairs[2].similarity', 1.5, 'pairs[2].similarity: expected a number from 0 to 1, found 1.5'],
    [`pairs[${P}].class`, 'similar', `pairs[${P}].class: expected one of "Similar", "Not similar", found "similar"`],
    [`pairs[${P}].model_score`, -1, `pairs[${P}].model_score: expected a number from 0 to 1, found -1`],
    [`pairs[${P}].model_logit`, null, `pairs[${P}].model_logit: expected a number, found null`],
    [
      `pairs[${P}].shared_tokens_b`,
      0.5,
      `pairs[${P}].shared_tokens_b: expected a whole number of 0 or more, found 0.5`,
    ],
    [
      `pairs[${P}].longest_fragment.b.start_line`,
      0,
      `pairs[${P}].longest_fragment.b.start_line: expected a whole number of 1 or more, found 0`,
    ],
    [`pairs[${P}].file_a`, files, `pairs[${P}].file_a: expected a file id below ${files}, found ${files}`],
    [
      `pairs[${P}].file_pairs[0].file_b`,
      -1,
      `pairs[${P}].file_pairs[0].file_b: expected a whole number of 0 or more, found -1`,
    ],
    [
      `pairs[${P}].file_pairs[0].shared_fingerprints`,
      MISSING,
      `pairs[${P}].file_pairs[0].shared_fingerprints: expected a whole number of 0 or more, found nothing`,
    ],
    [`pairs[${P}].evidence`, null, `pairs[${P}].evidence: expected an object, found null`],
    [
      `pairs[${P}].evidence.coverage_a`,
      1.01,
      `pairs[${P}].evidence.coverage_a: expected a number from 0 to 1, found 1.01`,
    ],
    [
      `pairs[${P}].evidence.fragments[0].a.end_byte`,
      10,
      `pairs[${P}].evidence.fragments[0].a.end_byte: 10 is before start_byte ${fragment.a.start_byte}`,
    ],
    [
      `pairs[${P}].evidence.fragments[0].b.end_byte`,
      5000,
      `pairs[${P}].evidence.fragments[0].b.end_byte: 5000 is past the end of the file (${bytesB} bytes)`,
    ],
    [
      `pairs[${P}].evidence.fragments[0].b.end_line`,
      2,
      `pairs[${P}].evidence.fragments[0].b.end_line: 2 is before start_line ${fragment.b.start_line}`,
    ],
    [
      `pairs[${P}].evidence.fragments[0].tokens`,
      0,
      `pairs[${P}].evidence.fragments[0].tokens: expected a whole number of 1 or more, found 0`,
    ],
    [
      `pairs[${P}].evidence.starter_a[0].start_line`,
      0,
      `pairs[${P}].evidence.starter_a[0].start_line: expected a whole number of 1 or more, found 0`,
    ],
    [
      `pairs[${P}].evidence.task_forced_b[0].end_byte`,
      0,
      `pairs[${P}].evidence.task_forced_b[0].end_byte: 0 is before start_byte ${forcedB.start_byte}`,
    ],
    [
      `pairs[${P}].evidence.model.terms[0].weight`,
      '0.5',
      `pairs[${P}].evidence.model.terms[0].weight: expected a number, found "0.5"`,
    ],
    [
      `pairs[${P}].evidence.model.terms[0].a.window`,
      MISSING,
      `pairs[${P}].evidence.model.terms[0].a.window: expected a whole number of 0 or more, found nothing`,
    ],
    [
      `pairs[${P}].evidence.model.terms[0].b.end_column`,
      0,
      `pairs[${P}].evidence.model.terms[0].b.end_column: expected a whole number of 1 or more, found 0`,
    ],
    [`pairs[${P}].evidence.model.bias`, MISSING, `pairs[${P}].evidence.model.bias: expected a number, found nothing`],
    [
      `pairs[${P}].evidence.units_a[1].match`,
      own.evidence!.units_b.length,
      `pairs[${P}].evidence.units_a[1].match: ${own.evidence!.units_b.length} names no unit of the other file (it has ${own.evidence!.units_b.length})`,
    ],
    [
      `pairs[${P}].evidence.units_b[0].kind`,
      'lambda',
      `pairs[${P}].evidence.units_b[0].kind: expected one of "function", "class", "method", "statements", found "lambda"`,
    ],
    [
      `pairs[${P}].evidence.units_b[0].model.terms[3]`,
      'x',
      `pairs[${P}].evidence.units_b[0].model.terms[3]: expected a number, found "x"`,
    ],
    [
      `pairs[${P}].evidence.units_a[0].span.end_byte`,
      1e6,
      `pairs[${P}].evidence.units_a[0].span.end_byte: 1000000 is past the end of the file (${F.files[own.file_a]!.bytes} bytes)`,
    ],
    ['files[0].decoded_from', 1252, 'files[0].decoded_from: expected a text, found 1252'],
    [
      'files[0].cells',
      [{ cell: 0, first_line: 1, lines: 2 }],
      'files[0].cells[0].cell: expected a whole number of 1 or more, found 0',
    ],
    ['submissions', [], `submissions: 0 listed, the summary counts ${F.summary.submissions}`],
    ['submissions[0].labels', 'late', 'submissions[0].labels: expected a list, found "late"'],
    ['submissions[1].display_name', 7, 'submissions[1].display_name: expected a text, found 7'],
    [
      'info',
      { file: 'info.csv', unmatched_rows: [{ line: 0, path: 'x' }], submissions_without_row: [] },
      'info.unmatched_rows[0].line: expected a whole number of 1 or more, found 0',
    ],
    ['warnings', [null], 'warnings[0]: expected a text, found null'],
    ['files[0].path_bytes', 'AB', 'files[0].path_bytes: expected the bytes of a name in lower-case hex, found "AB"'],
    [`pairs[${P}].b_bytes`, '7', `pairs[${P}].b_bytes: expected the bytes of a name in lower-case hex, found "7"`],
    [`pairs[${P}].first`, 'c', `pairs[${P}].first: expected one of "a", "b", "same", found "c"`],
    ['sources', [], 'sources: expected an object, found a list'],
    ['sources', { [files]: 'x' }, `sources: the key "${files}" names no file of the document`],
    ['sources', { 'base:1': 'x' }, 'sources: the key "base:1" names no file of the document'],
    ['sources', { '01': 'x' }, 'sources: the key "01" names no file of the document'],
    ['sources', { 0: 1 }, 'sources["0"]: expected a text, found 1'],
  ])('refuses the fixture with %s set to %j', (place, value, fault) => {
    const text = JSON.stringify(spoil(fixtureValue(), place, value));
    expect(() => readDocument(text)).toThrow(new Error(`${MALFORMED} ${fault}.`));
  });

  it('checks byte ranges against the text of the file when the document carries it', () => {
    const text = JSON.stringify(spoil(fixtureValue(), 'sources', { [own.file_a]: 'x = 1\n' }));
    expect(() => readDocument(text)).toThrow(
      new Error(
        `${MALFORMED} pairs[${P}].longest_fragment.a.end_byte: ${own.longest_fragment!.a.end_byte} is past the end of the file (6 bytes).`,
      ),
    );
  });

  it('reads evidence, a model account and units left out as none', () => {
    // As JSON without --account gives them: no model's account, no units.
    let value = spoil(fixtureValue(), 'pairs[2].evidence', MISSING);
    for (const member of ['model', 'units_a', 'units_b']) value = spoil(value, `pairs[1].evidence.${member}`, MISSING);
    const doc = readDocument(JSON.stringify(value));
    const evidence = doc.pairs[1]!.evidence!;
    expect([doc.pairs[2]!.evidence, evidence.model, evidence.units_a, evidence.units_b]).toEqual([null, null, [], []]);
  });
});
