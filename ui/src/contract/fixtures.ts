// Well-formed documents for tests: each call gives a fresh, mutable copy of
// what the deployed E10 model returns, so a test can spoil one field.
import type { AnalysisResponse, DeploymentDescriptor, RepresentationDiagnostic, SequenceDiagnostic } from './types';

type Mutable<T> = { -readonly [K in keyof T]: T[K] extends object ? Mutable<T[K]> : T[K] };

export const ARTIFACT_DIGEST = 'a'.repeat(32) + '0123456789abcdef'.repeat(2);
export const VOCABULARY_DIGEST = '0123456789abcdef'.repeat(4);

export function deploymentFixture(): Mutable<DeploymentDescriptor> {
  return {
    schema_version: 1,
    experiment_id: 'E10',
    model_family: 'siamese_cnn',
    representation: 'sequence_pair',
    parameter_count: 3649,
    threshold: 0.5,
    artifact_sha256: ARTIFACT_DIGEST,
    vocabulary_digest: VOCABULARY_DIGEST,
    artifact_bytes: 14756,
    vocabulary_bytes: 4242,
    max_source_bytes: 65536,
    development: true,
    artifact_verified: true,
  };
}

/** An analysis of the texts "a = 1" and "b = 2" (5 bytes each). */
export function analysisFixture(id = '1'): Mutable<AnalysisResponse> {
  return {
    schema_version: 1,
    analysis_id: id,
    deployment: deploymentFixture(),
    prediction: {
      score: 0.75,
      logit: 1.0986123,
      threshold: 0.5,
      class_id: 1,
      signed_margin: 0.25,
      parity_tolerance: 0.00001,
    },
    timings_ns: { validate: 1200, represent: 35000, infer: 81000, total: 120000 },
    source_a_bytes: 5,
    source_b_bytes: 5,
  };
}

export const FIXTURE_SOURCE_A = 'a = 1';
export const FIXTURE_SOURCE_B = 'b = 2';

/**
 * One encoded source: `retained` ids (cycling 2, 1, 3, … so a third of them
 * are UNK) followed by padding, with the windows that lie inside the tokens.
 */
export function sequenceFixture(retained = 6): Mutable<SequenceDiagnostic> {
  const ids = Array.from({ length: 1024 }, (_, i) => (i < retained ? ([2, 1, 3][i % 3] ?? 2) : 0));
  const mask = Array.from({ length: 1022 }, (_, i) => i + 3 <= retained);
  return {
    token_ids: ids,
    retained_tokens: retained,
    padding_tokens: 1024 - retained,
    unknown_tokens: ids.filter((id) => id === 1).length,
    valid_window_mask: mask,
    valid_windows: mask.filter(Boolean).length,
    truncated: false,
  };
}

export function diagnosticFixture(id = '1'): Mutable<RepresentationDiagnostic> {
  return {
    schema_version: 1,
    analysis_id: id,
    reconstruction: 'canonical_reconstruction',
    diagnostic_ns: 420000,
    representation: {
      kind: 'sequence_pair',
      vocabulary_digest: VOCABULARY_DIGEST,
      sequence_length: 1024,
      kernel_width: 3,
      first: sequenceFixture(6),
      second: sequenceFixture(9),
      payload_bytes: 2048,
    },
  };
}
