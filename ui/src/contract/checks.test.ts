import { describe, expect, it } from 'vitest';
import {
  checkAnalysis,
  checkDeployment,
  checkExportResult,
  checkImportedSource,
  checkInspection,
  checkSequence,
} from './checks';
import { CONTRACT_MESSAGE, EXPORT_CONTRACT_MESSAGE, IMPORT_CONTRACT_MESSAGE, normalizeError } from './errors';
import {
  analysisFixture,
  deploymentFixture,
  diagnosticFixture,
  FIXTURE_SOURCE_A,
  FIXTURE_SOURCE_B,
  sequenceFixture,
  VOCABULARY_DIGEST,
} from './fixtures';

type Deployment = ReturnType<typeof deploymentFixture>;
type Analysis = ReturnType<typeof analysisFixture>;
type Diagnostic = ReturnType<typeof diagnosticFixture>;
type Sequence = ReturnType<typeof sequenceFixture>;

/** Writes any value into a field, as a hostile response would. */
function put(target: object, key: string, value: unknown): void {
  (target as Record<string, unknown>)[key] = value;
}

function drop(target: object, key: string): void {
  delete (target as Record<string, unknown>)[key];
}

/** The double just above x (x > 0). */
function nextUp(x: number): number {
  const view = new DataView(new ArrayBuffer(8));
  view.setFloat64(0, x);
  view.setBigUint64(0, view.getBigUint64(0) + 1n);
  return view.getFloat64(0);
}

/** Runs `check` and returns the interface error it raised, or null. */
function raised(check: () => unknown): { code: string; message: string } | null {
  try {
    check();
    return null;
  } catch (failure: unknown) {
    return normalizeError(failure);
  }
}

const CONTRACT = { code: 'STUDIO_UI_CONTRACT', message: CONTRACT_MESSAGE };
const UPPER_DIGEST = VOCABULARY_DIGEST.toUpperCase();

describe('checkDeployment', () => {
  const refused: [string, (d: Deployment) => void][] = [
    ['schema_version 2', (d) => put(d, 'schema_version', 2)],
    ['schema_version "1"', (d) => put(d, 'schema_version', '1')],
    ['artifact_verified false', (d) => put(d, 'artifact_verified', false)],
    ['artifact_verified missing', (d) => drop(d, 'artifact_verified')],
    ['experiment E00', (d) => put(d, 'experiment_id', 'E00')],
    ['experiment E11', (d) => put(d, 'experiment_id', 'E11')],
    ['experiment E1', (d) => put(d, 'experiment_id', 'E1')],
    ['experiment e10', (d) => put(d, 'experiment_id', 'e10')],
    ['experiment E10 with a line feed', (d) => put(d, 'experiment_id', 'E10\n')],
    ['experiment as a number', (d) => put(d, 'experiment_id', 10)],
    ['model_family missing', (d) => drop(d, 'model_family')],
    ['representation null', (d) => put(d, 'representation', null)],
    ['threshold below 0', (d) => put(d, 'threshold', -0.1)],
    ['threshold just above 1', (d) => put(d, 'threshold', nextUp(1))],
    ['threshold NaN', (d) => put(d, 'threshold', Number.NaN)],
    ['threshold as text', (d) => put(d, 'threshold', '0.5')],
    ['artifact digest upper case', (d) => put(d, 'artifact_sha256', UPPER_DIGEST)],
    ['artifact digest of 63', (d) => put(d, 'artifact_sha256', d.artifact_sha256.slice(1))],
    ['artifact digest of 65', (d) => put(d, 'artifact_sha256', `${d.artifact_sha256}0`)],
    ['artifact digest not hex', (d) => put(d, 'artifact_sha256', 'g'.repeat(64))],
    ['vocabulary digest empty', (d) => put(d, 'vocabulary_digest', '')],
    ['vocabulary digest upper case', (d) => put(d, 'vocabulary_digest', UPPER_DIGEST)],
    ['vocabulary digest missing', (d) => drop(d, 'vocabulary_digest')],
    ['parameter_count fractional', (d) => put(d, 'parameter_count', 3649.5)],
    ['artifact_bytes negative', (d) => put(d, 'artifact_bytes', -1)],
    ['vocabulary_bytes 2^53', (d) => put(d, 'vocabulary_bytes', 2 ** 53)],
    ['max_source_bytes 0', (d) => put(d, 'max_source_bytes', 0)],
    ['max_source_bytes -1', (d) => put(d, 'max_source_bytes', -1)],
    ['max_source_bytes 1.5', (d) => put(d, 'max_source_bytes', 1.5)],
    ['max_source_bytes 2^53', (d) => put(d, 'max_source_bytes', 2 ** 53)],
    ['development as text', (d) => put(d, 'development', 'true')],
  ];

  it.each(refused)('refuses %s', (_, spoil) => {
    const deployment = deploymentFixture();
    spoil(deployment);
    expect(raised(() => checkDeployment(deployment))).toEqual(CONTRACT);
  });

  it.each([null, undefined, [], 'E10', 1, true])('refuses the non-object %j', (value) => {
    expect(raised(() => checkDeployment(value))).toEqual(CONTRACT);
  });

  const accepted: [string, (d: Deployment) => void][] = [
    ['the deployed model', () => undefined],
    ['experiment E01', (d) => put(d, 'experiment_id', 'E01')],
    ['a null vocabulary digest', (d) => put(d, 'vocabulary_digest', null)],
    ['max_source_bytes 2^53 - 1', (d) => put(d, 'max_source_bytes', 2 ** 53 - 1)],
    ['thresholds 0', (d) => put(d, 'threshold', 0)],
    ['thresholds 1', (d) => put(d, 'threshold', 1)],
    ['a release deployment', (d) => put(d, 'development', false)],
    ['any family text', (d) => put(d, 'model_family', '')],
  ];

  it.each(accepted)('accepts %s and returns the same value', (_, adjust) => {
    const deployment = deploymentFixture();
    adjust(deployment);
    expect(checkDeployment(deployment)).toBe(deployment);
  });
});

describe('checkAnalysis', () => {
  const shown = deploymentFixture();
  const check = (response: unknown, a = FIXTURE_SOURCE_A, b = FIXTURE_SOURCE_B): unknown =>
    checkAnalysis(response, shown, a, b);

  const refused: [string, (r: Analysis) => void][] = [
    ['schema_version 2', (r) => put(r, 'schema_version', 2)],
    ['an empty analysis_id', (r) => put(r, 'analysis_id', '')],
    ['a numeric analysis_id', (r) => put(r, 'analysis_id', 1)],
    ['no deployment', (r) => drop(r, 'deployment')],
    ['an embedded deployment that fails its own check', (r) => put(r.deployment, 'experiment_id', 'E11')],
    ['an unverified embedded deployment', (r) => put(r.deployment, 'artifact_verified', false)],
    ['another artifact', (r) => put(r.deployment, 'artifact_sha256', 'f'.repeat(64))],
    ['another experiment', (r) => put(r.deployment, 'experiment_id', 'E09')],
    ['another vocabulary', (r) => put(r.deployment, 'vocabulary_digest', 'e'.repeat(64))],
    ['a null vocabulary digest against a shown one', (r) => put(r.deployment, 'vocabulary_digest', null)],
    [
      'a threshold one bit above the shown one',
      (r) => {
        put(r.deployment, 'threshold', nextUp(0.5));
        put(r.prediction, 'threshold', nextUp(0.5));
      },
    ],
    ['a prediction threshold one bit off', (r) => put(r.prediction, 'threshold', nextUp(0.5))],
    ['no prediction', (r) => drop(r, 'prediction')],
    ['a prediction that is a list', (r) => put(r, 'prediction', [])],
    ['a score above 1', (r) => put(r.prediction, 'score', 1.5)],
    ['a score as text', (r) => put(r.prediction, 'score', '0.75')],
    ['an infinite logit', (r) => put(r.prediction, 'logit', Infinity)],
    ['class_id 2', (r) => put(r.prediction, 'class_id', 2)],
    ['class_id true', (r) => put(r.prediction, 'class_id', true)],
    ['a NaN signed margin', (r) => put(r.prediction, 'signed_margin', Number.NaN)],
    ['parity_tolerance -0.1', (r) => put(r.prediction, 'parity_tolerance', -0.1)],
    ['parity_tolerance missing', (r) => drop(r.prediction, 'parity_tolerance')],
    ['no timings', (r) => drop(r, 'timings_ns')],
    [
      'timings 1 + 2 + 3 over a total of 5',
      (r) => put(r, 'timings_ns', { validate: 1, represent: 2, infer: 3, total: 5 }),
    ],
    ['a negative stage', (r) => put(r.timings_ns, 'validate', -1)],
    ['a fractional stage', (r) => put(r.timings_ns, 'infer', 0.5)],
    ['a total of 2^53', (r) => put(r.timings_ns, 'total', 2 ** 53)],
    ['no total', (r) => drop(r.timings_ns, 'total')],
    ['a wrong size for source A', (r) => put(r, 'source_a_bytes', 4)],
    ['a wrong size for source B', (r) => put(r, 'source_b_bytes', 6)],
    ['a size as text', (r) => put(r, 'source_a_bytes', '5')],
  ];

  it.each(refused)('refuses %s', (_, spoil) => {
    const response = analysisFixture();
    spoil(response);
    expect(raised(() => check(response))).toEqual(CONTRACT);
  });

  it.each([null, 'ok', [analysisFixture()]])('refuses the non-object %j', (value) => {
    expect(raised(() => check(value))).toEqual(CONTRACT);
  });

  const accepted: [string, (r: Analysis) => void][] = [
    ['the fixture', () => undefined],
    ['parity_tolerance 0', (r) => put(r.prediction, 'parity_tolerance', 0)],
    ['parity_tolerance null', (r) => put(r.prediction, 'parity_tolerance', null)],
    [
      'timings 1 + 2 + 3 with a total of 6',
      (r) => put(r, 'timings_ns', { validate: 1, represent: 2, infer: 3, total: 6 }),
    ],
    ['all-zero timings', (r) => put(r, 'timings_ns', { validate: 0, represent: 0, infer: 0, total: 0 })],
    ['another model family (not compared)', (r) => put(r.deployment, 'model_family', 'other')],
    ['another source limit (not compared)', (r) => put(r.deployment, 'max_source_bytes', 1)],
    ['class 0 with a positive margin (not recomputed)', (r) => put(r.prediction, 'class_id', 0)],
  ];

  it.each(accepted)('accepts %s and returns the same value', (_, adjust) => {
    const response = analysisFixture();
    adjust(response);
    expect(check(response)).toBe(response);
  });

  it('compares sizes with the UTF-8 length of the texts sent', () => {
    const response = analysisFixture();
    response.source_a_bytes = 2;
    expect(check(response, 'é')).toBe(response);
    response.source_a_bytes = 1;
    expect(raised(() => check(response, 'é'))).toEqual(CONTRACT);
  });

  it('accepts a null vocabulary digest only when both are null', () => {
    const nullShown = { ...deploymentFixture(), vocabulary_digest: null };
    const response = analysisFixture();
    expect(raised(() => checkAnalysis(response, nullShown, FIXTURE_SOURCE_A, FIXTURE_SOURCE_B))).toEqual(CONTRACT);
    response.deployment.vocabulary_digest = null;
    expect(checkAnalysis(response, nullShown, FIXTURE_SOURCE_A, FIXTURE_SOURCE_B)).toBe(response);
  });

  it('sums the stages exactly near 2^53', () => {
    const response = analysisFixture();
    const max = 2 ** 53 - 1;
    response.timings_ns = { validate: max - 1, represent: 1, infer: 1, total: max };
    expect(raised(() => check(response))).toEqual(CONTRACT);
    response.timings_ns = { validate: max - 2, represent: 1, infer: 1, total: max };
    expect(check(response)).toBe(response);
  });
});

describe('checkSequence', () => {
  const refused: [string, (s: Sequence) => void][] = [
    ['1023 ids', (s) => s.token_ids.pop()],
    ['id 128', (s) => (s.token_ids[0] = 128)],
    ['id -1', (s) => (s.token_ids[0] = -1)],
    ['a fractional id', (s) => (s.token_ids[0] = 2.5)],
    ['an id as text', (s) => put(s.token_ids, '0', '2')],
    ['a hole in the ids', (s) => drop(s.token_ids, '1023')],
    ['ids that are not a list', (s) => put(s, 'token_ids', {})],
    ['a mask of 1023 entries', (s) => s.valid_window_mask.push(false)],
    ['a mask of 1021 entries', (s) => s.valid_window_mask.pop()],
    ['a mask entry of 1', (s) => put(s.valid_window_mask, '5', 1)],
    ['retained that disagrees with the ids', (s) => (s.retained_tokens += 1)],
    [
      'retained + padding other than 1024',
      (s) => {
        s.padding_tokens -= 1;
      },
    ],
    [
      'unknown above retained',
      (s) => {
        s.token_ids.fill(1, 0, 6);
        s.unknown_tokens = 7;
      },
    ],
    ['unknown that differs from the ids equal to 1', (s) => (s.unknown_tokens += 1)],
    ['valid_windows that differs from the mask', (s) => (s.valid_windows += 1)],
    ['valid_windows fractional', (s) => (s.valid_windows = 4.5)],
    ['truncated missing', (s) => drop(s, 'truncated')],
  ];

  it.each(refused)('is false for %s', (_, spoil) => {
    const sequence = sequenceFixture();
    spoil(sequence);
    expect(checkSequence(sequence, 1024, 3)).toBe(false);
  });

  it('is true for consistent sequences, empty and full', () => {
    expect(checkSequence(sequenceFixture(), 1024, 3)).toBe(true);
    expect(checkSequence(sequenceFixture(0), 1024, 3)).toBe(true);
    expect(checkSequence({ ...sequenceFixture(1024), truncated: true }, 1024, 3)).toBe(true);
  });

  it('follows the length and width it is given', () => {
    const short = {
      token_ids: [5, 1, 0, 0],
      retained_tokens: 2,
      padding_tokens: 2,
      unknown_tokens: 1,
      valid_window_mask: [false, false, false],
      valid_windows: 0,
      truncated: false,
    };
    expect(checkSequence(short, 4, 2)).toBe(true);
    expect(checkSequence(short, 4, 3)).toBe(false);
    expect(checkSequence(null, 4, 2)).toBe(false);
  });
});

describe('checkInspection', () => {
  const inspected = analysisFixture('7');
  const check = (response: unknown): unknown => checkInspection(response, inspected);

  const refused: [string, (d: Diagnostic) => void][] = [
    ['another analysis', (d) => put(d, 'analysis_id', '8')],
    ['schema_version 2', (d) => put(d, 'schema_version', 2)],
    ['another reconstruction', (d) => put(d, 'reconstruction', 'approximate')],
    ['a negative duration', (d) => put(d, 'diagnostic_ns', -1)],
    ['no representation', (d) => drop(d, 'representation')],
    ['a fractional payload', (d) => put(d.representation, 'payload_bytes', 2048.5)],
    ['another kind', (d) => put(d.representation, 'kind', 'feature_vector')],
    ['no kind', (d) => drop(d.representation, 'kind')],
    ['another vocabulary', (d) => put(d.representation, 'vocabulary_digest', 'e'.repeat(64))],
    ['a sequence length of 1023', (d) => put(d.representation, 'sequence_length', 1023)],
    ['a kernel width of 2', (d) => put(d.representation, 'kernel_width', 2)],
    ['id 128 in the first sequence', (d) => (d.representation.first.token_ids[3] = 128)],
    ['a 1023-entry mask in the second', (d) => d.representation.second.valid_window_mask.push(true)],
    ['a wrong unknown count', (d) => (d.representation.first.unknown_tokens = 0)],
    ['a missing second sequence', (d) => drop(d.representation, 'second')],
  ];

  it.each(refused)('refuses %s', (_, spoil) => {
    const diagnostic = diagnosticFixture('7');
    spoil(diagnostic);
    expect(raised(() => check(diagnostic))).toEqual(CONTRACT);
  });

  it('refuses a sequence pair for an analysis whose deployment has another representation', () => {
    const other = analysisFixture('7');
    other.deployment.representation = 'feature_vector';
    expect(raised(() => checkInspection(diagnosticFixture('7'), other))).toEqual(CONTRACT);
  });

  it('accepts the inspection of the inspected analysis unchanged', () => {
    const diagnostic = diagnosticFixture('7');
    expect(check(diagnostic)).toBe(diagnostic);
  });
});

describe('import and export results', () => {
  const importError = { code: 'STUDIO_UI_CONTRACT', message: IMPORT_CONTRACT_MESSAGE };

  it.each([
    ['an object without text', { name: 'a.py', bytes: 0 }],
    ['a numeric name', { name: 1, text: '', bytes: 0 }],
    ['bytes that are not the UTF-8 length', { name: 'a.py', text: 'é', bytes: 1 }],
    ['bytes over the limit', { name: 'a.py', text: 'x'.repeat(11), bytes: 11 }],
    ['false', false],
    ['a text', 'print(1)'],
  ])('refuses %s as an import', (_, value) => {
    expect(raised(() => checkImportedSource(value, 10))).toEqual(importError);
  });

  it('accepts a cancelled dialog and a source at the limit', () => {
    expect(checkImportedSource(null, 10)).toBeNull();
    const source = { name: 'é.py', text: 'é'.repeat(5), bytes: 10 };
    expect(checkImportedSource(source, 10)).toBe(source);
  });

  it('accepts exactly true and false as an export result', () => {
    expect(checkExportResult(true)).toBe(true);
    expect(checkExportResult(false)).toBe(false);
    for (const value of [null, 1, 'true', {}]) {
      expect(raised(() => checkExportResult(value))).toEqual({
        code: 'STUDIO_UI_CONTRACT',
        message: EXPORT_CONTRACT_MESSAGE,
      });
    }
  });
});
