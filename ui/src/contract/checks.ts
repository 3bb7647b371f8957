// Every native result passes one of these checks before any view sees it.
// A check returns the value unchanged or raises the contract error; a missing
// field or one of the wrong type fails the test that reads it.
import { EXPORT_CONTRACT_MESSAGE, IMPORT_CONTRACT_MESSAGE, requireContract } from './errors';
import { utf8ByteLength } from './source';
import type {
  AnalysisResponse,
  DeploymentDescriptor,
  ImportedSource,
  RepresentationDiagnostic,
  SequenceDiagnostic,
  TokenCounts,
} from './types';

/** The fields of T, each still to be checked. */
type Unchecked<T> = { readonly [K in keyof T]?: unknown };

const EXPERIMENT_ID = /^E(0[1-9]|10)$/;
const DIGEST = /^[0-9a-f]{64}$/;
const MAX_TOKEN_ID = 127;
const PAD_ID = 0;
const UNK_ID = 1;
const SEQUENCE_LENGTH = 1024;
const KERNEL_WIDTH = 3;

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** A JSON object, read field by field as the shape T. */
function asUnchecked<T>(value: unknown): Unchecked<T> | null {
  return isRecord(value) ? value : null;
}

/** An integer in 0 … 2^53 − 1. */
export function isCount(value: unknown): value is number {
  return typeof value === 'number' && Number.isSafeInteger(value) && value >= 0;
}

/** A finite number in 0 … 1. */
export function isUnitInterval(value: unknown): value is number {
  return typeof value === 'number' && Number.isFinite(value) && value >= 0 && value <= 1;
}

/** 64 lower-case hexadecimal digits. */
export function isDigest(value: unknown): value is string {
  return typeof value === 'string' && DIGEST.test(value);
}

function isFiniteNumber(value: unknown): value is number {
  return typeof value === 'number' && Number.isFinite(value);
}

function isDeployment(value: unknown): value is DeploymentDescriptor {
  const d = asUnchecked<DeploymentDescriptor>(value);
  return (
    d !== null &&
    d.schema_version === 1 &&
    d.artifact_verified === true &&
    typeof d.experiment_id === 'string' &&
    EXPERIMENT_ID.test(d.experiment_id) &&
    typeof d.model_family === 'string' &&
    typeof d.representation === 'string' &&
    isUnitInterval(d.threshold) &&
    isDigest(d.artifact_sha256) &&
    (d.vocabulary_digest === null || isDigest(d.vocabulary_digest)) &&
    isCount(d.parameter_count) &&
    isCount(d.artifact_bytes) &&
    isCount(d.vocabulary_bytes) &&
    isCount(d.max_source_bytes) &&
    d.max_source_bytes > 0 &&
    typeof d.development === 'boolean'
  );
}

/** The deployment check, for `engine_info` and every embedded deployment. */
export function checkDeployment(value: unknown): DeploymentDescriptor {
  requireContract(isDeployment(value));
  return value;
}

/** The model and vocabulary that produced the analysis are the ones shown. */
function sameModel(embedded: DeploymentDescriptor, shown: DeploymentDescriptor): boolean {
  return (
    embedded.artifact_sha256 === shown.artifact_sha256 &&
    embedded.experiment_id === shown.experiment_id &&
    embedded.vocabulary_digest === shown.vocabulary_digest &&
    embedded.threshold === shown.threshold
  );
}

function isPrediction(value: unknown, threshold: number): boolean {
  const p = asUnchecked<AnalysisResponse['prediction']>(value);
  return (
    p !== null &&
    isUnitInterval(p.score) &&
    isUnitInterval(p.threshold) &&
    p.threshold === threshold &&
    isFiniteNumber(p.logit) &&
    (p.class_id === 0 || p.class_id === 1) &&
    isFiniteNumber(p.signed_margin) &&
    (p.parity_tolerance === null || (isFiniteNumber(p.parity_tolerance) && p.parity_tolerance >= 0))
  );
}

function isTimings(value: unknown): boolean {
  const t = asUnchecked<AnalysisResponse['timings_ns']>(value);
  if (t === null) return false;
  const { validate, represent, infer, total } = t;
  if (!isCount(validate) || !isCount(represent) || !isCount(infer) || !isCount(total)) return false;
  // Exact: a double sum near 2^53 could round.
  return BigInt(validate) + BigInt(represent) + BigInt(infer) <= BigInt(total);
}

/**
 * The analysis check: the response is well formed, was computed by the
 * deployment shown when the analysis started (digests, experiment and the
 * exact threshold), and measured the very texts that were sent.
 */
export function checkAnalysis(
  response: unknown,
  shown: DeploymentDescriptor,
  sourceA: string,
  sourceB: string,
): AnalysisResponse {
  const r = asUnchecked<AnalysisResponse>(response);
  requireContract(
    r !== null && r.schema_version === 1 && typeof r.analysis_id === 'string' && r.analysis_id.length > 0,
  );
  const embedded = checkDeployment(r.deployment);
  requireContract(
    sameModel(embedded, shown) &&
      isPrediction(r.prediction, embedded.threshold) &&
      isTimings(r.timings_ns) &&
      r.source_a_bytes === utf8ByteLength(sourceA) &&
      r.source_b_bytes === utf8ByteLength(sourceB),
  );
  return response as AnalysisResponse;
}

function countWhere<T>(items: readonly T[], predicate: (item: T) => boolean): number {
  let count = 0;
  for (const item of items) if (predicate(item)) count += 1;
  return count;
}

/**
 * True exactly when `value` is a consistent encoding of one source for
 * sequence length L and kernel width K: L ids of at most 127, L − K + 1 mask
 * flags, and counters that agree with the ids and the mask.
 */
export function checkSequence(value: unknown, length: number, width: number): boolean {
  const s = asUnchecked<SequenceDiagnostic>(value);
  if (s === null) return false;
  const ids = s.token_ids;
  const mask = s.valid_window_mask;
  // Loops rather than `every`, which would skip the holes of a sparse list.
  if (!Array.isArray(ids) || ids.length !== length) return false;
  for (const id of ids as readonly unknown[]) if (!isCount(id) || id > MAX_TOKEN_ID) return false;
  if (!Array.isArray(mask) || mask.length !== length - width + 1) return false;
  for (const flag of mask as readonly unknown[]) if (typeof flag !== 'boolean') return false;

  const { retained_tokens: retained, padding_tokens: padding } = s;
  const { unknown_tokens: unknown, valid_windows: windows } = s;
  if (!isCount(retained) || !isCount(padding) || !isCount(unknown) || !isCount(windows)) {
    return false;
  }
  return (
    retained + padding === length &&
    unknown <= retained &&
    windows === countWhere(mask as readonly boolean[], (flag) => flag) &&
    retained === countWhere(ids as readonly number[], (id) => id !== PAD_ID) &&
    unknown === countWhere(ids as readonly number[], (id) => id === UNK_ID) &&
    typeof s.truncated === 'boolean'
  );
}

/**
 * The inspection check against the accepted analysis being inspected: the
 * same identifier, the canonical reconstruction, and a sequence-pair
 * representation over the analysis's own vocabulary. Any other `kind` is
 * refused.
 */
export function checkInspection(response: unknown, inspected: AnalysisResponse): RepresentationDiagnostic {
  const r = asUnchecked<RepresentationDiagnostic>(response);
  requireContract(
    r !== null &&
      r.schema_version === 1 &&
      r.analysis_id === inspected.analysis_id &&
      r.reconstruction === 'canonical_reconstruction' &&
      isCount(r.diagnostic_ns),
  );
  const rep = asUnchecked<RepresentationDiagnostic['representation']>(r.representation);
  requireContract(rep !== null && isCount(rep.payload_bytes));
  requireContract(
    rep.kind === 'sequence_pair' &&
      inspected.deployment.representation === 'sequence_pair' &&
      rep.vocabulary_digest === inspected.deployment.vocabulary_digest &&
      rep.sequence_length === SEQUENCE_LENGTH &&
      rep.kernel_width === KERNEL_WIDTH &&
      checkSequence(rep.first, SEQUENCE_LENGTH, KERNEL_WIDTH) &&
      checkSequence(rep.second, SEQUENCE_LENGTH, KERNEL_WIDTH),
  );
  return response as RepresentationDiagnostic;
}

/**
 * The check of an `import_source` result: null (the dialog was cancelled),
 * or a name and a text whose `bytes` is its UTF-8 length and within `limit`.
 * Raises the contract error with the import message otherwise.
 */
export function checkImportedSource(value: unknown, limit: number): ImportedSource | null {
  if (value === null) return null;
  const s = asUnchecked<ImportedSource>(value);
  requireContract(
    s !== null &&
      typeof s.text === 'string' &&
      typeof s.name === 'string' &&
      s.bytes === utf8ByteLength(s.text) &&
      s.bytes <= limit,
    IMPORT_CONTRACT_MESSAGE,
  );
  return value as ImportedSource;
}

/**
 * The check of a `count_tokens` result against the analysis it counts: the same identifier,
 * and for each source a count of at most its bytes (every token is at least one byte).
 */
export function checkTokenCounts(value: unknown, counted: AnalysisResponse): TokenCounts {
  const c = asUnchecked<TokenCounts>(value);
  requireContract(
    c !== null &&
      c.schema_version === 1 &&
      c.analysis_id === counted.analysis_id &&
      isCount(c.source_a_tokens) &&
      isCount(c.source_b_tokens) &&
      c.source_a_tokens <= counted.source_a_bytes &&
      c.source_b_tokens <= counted.source_b_bytes,
  );
  return value as TokenCounts;
}

/** The check of an `export_report` result: exactly true or exactly false. */
export function checkExportResult(value: unknown): boolean {
  requireContract(typeof value === 'boolean', EXPORT_CONTRACT_MESSAGE);
  return value;
}

export { validateSource } from './source';
