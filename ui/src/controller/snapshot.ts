// The controller's snapshot: all state of the interface, replaced as a whole
// on every change and never mutated, so views can compare by identity.
import type {
  AnalysisResponse,
  DeploymentDescriptor,
  InterfaceError,
  RepresentationDiagnostic,
  TokenCounts,
} from '../contract/types';

/** One pane's source; `name` is only shown, never opened. */
export interface SourceRecord {
  readonly text: string;
  readonly name: string;
}

/** Pane index: 0 is source A, 1 is source B. */
export type PaneIndex = 0 | 1;

export type SourcePair = readonly [SourceRecord, SourceRecord];

/** The visible view. */
export type ViewName = 'workspace' | 'prediction' | 'classification';

export const VIEW_NAMES: readonly ViewName[] = ['workspace', 'prediction', 'classification'];

/** The kind of the operation in progress (the value of `busy`). */
export type OperationKind = 'initialize' | 'analysis' | 'diagnostics' | 'import' | 'export' | 'reset';

export interface StudioSnapshot {
  /** Source A, then source B. */
  readonly sources: SourcePair;
  /** The checked deployment shown in the window; set once. */
  readonly info: DeploymentDescriptor | null;
  /**
   * Why the latest start-up attempt found no engine; kept while no deployment is shown, so
   * that edits, examples and other errors never hide it.
   */
  readonly engineFailure: InterfaceError | null;
  /** The latest accepted analysis. */
  readonly analysis: AnalysisResponse | null;
  /**
   * How many tokens each source of that analysis has; fetched only when a source is long
   * enough to exceed the model's window, else null.
   */
  readonly tokenCounts: TokenCounts | null;
  /** The accepted inspection of that analysis. */
  readonly diagnostic: RepresentationDiagnostic | null;
  readonly busy: OperationKind | null;
  /** The error on show. */
  readonly error: InterfaceError | null;
  /** The notice on show; empty for none. */
  readonly notice: string;
  readonly view: ViewName;
}

export const INITIAL_SOURCES: SourcePair = [
  { text: '', name: 'source_a.py' },
  { text: '', name: 'source_b.py' },
];

/** The pair installed by `example`. */
export const EXAMPLE_SOURCES: SourcePair = [
  { text: 'def square(x):\n    return x * x\n', name: 'square.py' },
  { text: 'def square(n):\n    return n ** 2\n', name: 'calculate.py' },
];

export const INITIAL_SNAPSHOT: StudioSnapshot = Object.freeze({
  sources: INITIAL_SOURCES,
  info: null,
  engineFailure: null,
  analysis: null,
  tokenCounts: null,
  diagnostic: null,
  busy: null,
  error: null,
  notice: '',
  view: 'workspace',
});

export const ANALYSIS_COMPLETE_NOTICE = 'Analysis complete.';
export const SOURCE_IMPORTED_NOTICE = 'Source imported.';
export const REPORT_SAVED_NOTICE = 'JSON report saved locally.';
