// The documents that the native commands return, as the interface reads
// them once they have passed their checks. Field names are the JSON names.

/** What is deployed; the result of `engine_info`. */
export interface DeploymentDescriptor {
  readonly schema_version: 1;
  readonly experiment_id: string;
  readonly model_family: string;
  readonly representation: string;
  readonly parameter_count: number;
  readonly threshold: number;
  readonly artifact_sha256: string;
  readonly vocabulary_digest: string | null;
  readonly artifact_bytes: number;
  readonly vocabulary_bytes: number;
  readonly max_source_bytes: number;
  readonly development: boolean;
  readonly artifact_verified: true;
}

/** The engine's verdict on a pair; `class_id` 1 means similar. */
export interface Prediction {
  readonly score: number;
  readonly logit: number;
  readonly threshold: number;
  readonly class_id: 0 | 1;
  readonly signed_margin: number;
  readonly parity_tolerance: number | null;
}

/** Stage durations in nanoseconds; the three stages never exceed `total`. */
export interface StageTimings {
  readonly validate: number;
  readonly represent: number;
  readonly infer: number;
  readonly total: number;
}

/** The result of `analyze_sources`. */
export interface AnalysisResponse {
  readonly schema_version: 1;
  readonly analysis_id: string;
  readonly deployment: DeploymentDescriptor;
  readonly prediction: Prediction;
  readonly timings_ns: StageTimings;
  readonly source_a_bytes: number;
  readonly source_b_bytes: number;
}

/** One encoded source: 1024 ids (0 PAD, 1 UNK) and its 1022 window flags. */
export interface SequenceDiagnostic {
  readonly token_ids: readonly number[];
  readonly retained_tokens: number;
  readonly padding_tokens: number;
  readonly unknown_tokens: number;
  readonly valid_window_mask: readonly boolean[];
  readonly valid_windows: number;
  readonly truncated: boolean;
}

/** The sequence-pair representation the model saw. */
export interface SequencePairRepresentation {
  readonly kind: 'sequence_pair';
  readonly vocabulary_digest: string;
  readonly sequence_length: 1024;
  readonly kernel_width: 3;
  readonly first: SequenceDiagnostic;
  readonly second: SequenceDiagnostic;
  readonly payload_bytes: number;
}

/** The result of `inspect_representation`. */
export interface RepresentationDiagnostic {
  readonly schema_version: 1;
  readonly analysis_id: string;
  readonly reconstruction: 'canonical_reconstruction';
  readonly diagnostic_ns: number;
  readonly representation: SequencePairRepresentation;
}

/** The result of `import_source` when the user picked a file. */
export interface ImportedSource {
  readonly name: string;
  readonly text: string;
  readonly bytes: number;
}

/** The only error shape that views receive. */
export interface InterfaceError {
  readonly code: string;
  readonly message: string;
}

/** The result of `count_tokens`: how many tokens each source has before the model's window. */
export interface TokenCounts {
  readonly schema_version: 1;
  readonly analysis_id: string;
  readonly source_a_tokens: number;
  readonly source_b_tokens: number;
}

/** The seven command names the bridge accepts. */
export type StudioCommand =
  | 'engine_info'
  | 'analyze_sources'
  | 'inspect_representation'
  | 'count_tokens'
  | 'clear_analysis'
  | 'import_source'
  | 'export_report';
