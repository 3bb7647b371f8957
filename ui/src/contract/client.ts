// StudioClient: the interface's one object for the seven native commands. Each
// method sends one command and returns its result unchecked; the controller
// passes every result through its check before anything is shown.
import { bridgeInvoke, type Invoke } from './bridge';
import { wellFormedText } from './source';

export interface StudioClient {
  /** `engine_info`: a DeploymentDescriptor, to be checked. */
  info(): Promise<unknown>;
  /**
   * `analyze_sources` with `sourceA` and `sourceB`, each sent well-formed (a lone surrogate as
   * U+FFFD, the same three bytes the counters count): an AnalysisResponse, to be checked.
   */
  analyze(sourceA: string, sourceB: string): Promise<unknown>;
  /** `inspect_representation` with `analysisId`: a RepresentationDiagnostic, to be checked. */
  inspect(analysisId: string): Promise<unknown>;
  /** `count_tokens` with `analysisId`: the TokenCounts of that analysis, to be checked. */
  tokenCounts(analysisId: string): Promise<unknown>;
  /** `clear_analysis` with `analysisId`; the result is of no interest. */
  clear(analysisId: string): Promise<unknown>;
  /** `import_source`: an ImportedSource or null (cancelled), to be checked. */
  importSource(): Promise<unknown>;
  /** `export_report` with `analysisId` and `includeRepresentation`: true or false, to be checked. */
  exportReport(analysisId: string, includeRepresentation: boolean): Promise<unknown>;
}

/** A frozen client over `invoke`; by default the shell's bridge. */
export function createStudioClient(invoke: Invoke = bridgeInvoke): StudioClient {
  return Object.freeze({
    info: () => invoke('engine_info', {}),
    analyze: (sourceA: string, sourceB: string) =>
      invoke('analyze_sources', { sourceA: wellFormedText(sourceA), sourceB: wellFormedText(sourceB) }),
    inspect: (analysisId: string) => invoke('inspect_representation', { analysisId }),
    tokenCounts: (analysisId: string) => invoke('count_tokens', { analysisId }),
    clear: (analysisId: string) => invoke('clear_analysis', { analysisId }),
    importSource: () => invoke('import_source', {}),
    exportReport: (analysisId: string, includeRepresentation: boolean) =>
      invoke('export_report', { analysisId, includeRepresentation: includeRepresentation === true }),
  });
}
