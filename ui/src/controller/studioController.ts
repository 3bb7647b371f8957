// StudioController: the interface's one state store and action set. It runs
// at most one operation at a time, drops results computed from sources that
// have since changed, and makes the native side forget every analysis that
// the window stops showing.
import {
  checkAnalysis,
  checkDeployment,
  checkExportResult,
  checkImportedSource,
  checkInspection,
  checkTokenCounts,
} from '../contract/checks';
import { mayExceedWindow } from '../contract/modelWindow';
import type { StudioClient } from '../contract/client';
import { normalizeError } from '../contract/errors';
import { sourceLimit, validateSource } from '../contract/source';
import {
  ANALYSIS_COMPLETE_NOTICE,
  EXAMPLE_SOURCES,
  INITIAL_SNAPSHOT,
  REPORT_SAVED_NOTICE,
  SOURCE_IMPORTED_NOTICE,
  VIEW_NAMES,
  type OperationKind,
  type PaneIndex,
  type SourcePair,
  type SourceRecord,
  type StudioSnapshot,
  type ViewName,
} from './snapshot';

export type Listener = () => void;

function withPane(sources: SourcePair, pane: PaneIndex, record: SourceRecord): SourcePair {
  return pane === 0 ? [record, sources[1]] : [sources[0], record];
}

// Pane indexes come from views at run time; anything but 0 or 1 is ignored.
function isPane(pane: unknown): pane is PaneIndex {
  return pane === 0 || pane === 1;
}

function carriedAnalysisId(response: unknown): string | null {
  if (typeof response !== 'object' || response === null) return null;
  const { analysis_id: id } = response as { analysis_id?: unknown };
  return typeof id === 'string' ? id : null;
}

export class StudioController {
  private snapshot: StudioSnapshot = INITIAL_SNAPSHOT;
  private readonly listeners: { readonly listener: Listener }[] = [];
  private editGeneration = 0;
  // A Set keeps insertion order and holds each identifier once.
  private readonly pendingClears = new Set<string>();
  private started = false;

  constructor(private readonly client: StudioClient) {}

  /** Adds a subscriber, notified synchronously after every change; returns its removal. */
  readonly subscribe = (listener: Listener): (() => void) => {
    // One entry per call, so the same callback subscribed twice is removed once per call.
    const entry = { listener };
    this.listeners.push(entry);
    return () => {
      const index = this.listeners.indexOf(entry);
      if (index >= 0) this.listeners.splice(index, 1);
    };
  };

  /** The current snapshot; the same object until something changes. */
  readonly getSnapshot = (): StudioSnapshot => this.snapshot;

  /** The first call fetches the deployment; later calls do nothing. */
  start(): Promise<void> {
    if (this.started) return Promise.resolve();
    this.started = true;
    return this.refresh();
  }

  /**
   * Fetches and checks the deployment ("initialize"); a failure becomes
   * `engineFailure`. Once a deployment is shown it is never fetched again, so
   * this then does nothing.
   */
  async refresh(): Promise<void> {
    if (this.snapshot.info !== null) return;
    await this.runOperation('initialize', async () => {
      try {
        const info = checkDeployment(await this.client.info());
        this.update({ info, engineFailure: null });
      } catch (failure: unknown) {
        // Kept apart from `error`: it stays on show for as long as there is no engine.
        this.update({ engineFailure: normalizeError(failure) });
      }
    });
  }

  /** Replaces pane `pane`'s text, keeping its name; an identical text does nothing. */
  edit(pane: PaneIndex, text: string): void {
    if (!isPane(pane) || typeof text !== 'string') return;
    const current = this.snapshot.sources[pane];
    if (current.text === text) return;
    this.replaceSources(withPane(this.snapshot.sources, pane, { ...current, text }));
  }

  /** Empties pane `pane`'s text, keeping its name. */
  clearSource(pane: PaneIndex): void {
    if (!isPane(pane)) return;
    const current = this.snapshot.sources[pane];
    this.replaceSources(withPane(this.snapshot.sources, pane, { ...current, text: '' }));
  }

  /** Installs fresh copies of the two example sources. */
  example(): void {
    const [a, b] = EXAMPLE_SOURCES;
    this.replaceSources([{ ...a }, { ...b }]);
  }

  /** Exchanges A and B, names included. */
  swap(): void {
    const [a, b] = this.snapshot.sources;
    this.replaceSources([b, a]);
  }

  /**
   * Analyses the two sources, when nothing runs, a deployment is shown and
   * both sources pass the local check. The shown analysis is discarded (and
   * cleared natively) first.
   */
  async run(): Promise<void> {
    const { busy, info, sources } = this.snapshot;
    if (busy !== null || info === null) return;
    const limit = info.max_source_bytes;
    if (sources.some((source) => validateSource(source.text, limit) !== null)) return;

    const generation = this.editGeneration;
    const [textA, textB] = [sources[0].text, sources[1].text];
    this.discardShownAnalysis();
    this.update({ analysis: null, tokenCounts: null, diagnostic: null, view: 'workspace' });

    await this.runOperation('analysis', async () => {
      let response: unknown;
      try {
        response = await this.client.analyze(textA, textB);
        const analysis = checkAnalysis(response, info, textA, textB);
        // A result is shown with its token counts or not at all: a source cut to the model's
        // window must never look as if it had been compared whole.
        const longSource = mayExceedWindow(analysis.source_a_bytes) || mayExceedWindow(analysis.source_b_bytes);
        const tokenCounts = longSource
          ? checkTokenCounts(await this.client.tokenCounts(analysis.analysis_id), analysis)
          : null;
        if (generation === this.editGeneration) {
          this.update({ analysis, tokenCounts, notice: ANALYSIS_COMPLETE_NOTICE });
        } else {
          this.pendingClears.add(analysis.analysis_id);
        }
      } catch (failure: unknown) {
        // A rejected result is still held natively: forget it there too.
        const id = carriedAnalysisId(response);
        if (id !== null) this.pendingClears.add(id);
        if (generation === this.editGeneration) throw failure;
      }
    });
  }

  /**
   * Shows a view: "workspace" always, a report view only with an accepted
   * analysis. Entering "classification" asks for the inspection once when
   * none is held and nothing runs.
   */
  navigate(view: ViewName): void {
    if (!VIEW_NAMES.includes(view)) return;
    if (view !== 'workspace' && this.snapshot.analysis === null) return;
    this.update({ view });
    const { diagnostic, busy } = this.snapshot;
    if (view === 'classification' && diagnostic === null && busy === null) void this.inspect();
  }

  /** Fetches and checks the representation of the accepted analysis, when none is held. */
  async inspect(): Promise<void> {
    const { analysis, diagnostic } = this.snapshot;
    if (analysis === null || diagnostic !== null) return;
    const generation = this.editGeneration;

    await this.runOperation('diagnostics', async () => {
      try {
        const checked = checkInspection(await this.client.inspect(analysis.analysis_id), analysis);
        const stillShown = this.snapshot.analysis?.analysis_id === analysis.analysis_id;
        if (generation === this.editGeneration && stillShown) this.update({ diagnostic: checked });
      } catch (failure: unknown) {
        if (generation === this.editGeneration) throw failure;
      }
    });
  }

  /** Imports a file into pane `pane`; a cancelled dialog changes nothing. */
  async importSource(pane: PaneIndex): Promise<void> {
    if (!isPane(pane)) return;
    const generation = this.editGeneration;
    await this.runOperation('import', async () => {
      let imported;
      try {
        imported = checkImportedSource(await this.client.importSource(), sourceLimit(this.snapshot.info));
      } catch (failure: unknown) {
        if (generation === this.editGeneration) throw failure;
        return;
      }
      if (imported === null || generation !== this.editGeneration) return;
      const record = { text: imported.text, name: imported.name };
      this.replaceSources(withPane(this.snapshot.sources, pane, record));
      this.update({ notice: SOURCE_IMPORTED_NOTICE });
    });
  }

  /** Writes the report of the accepted analysis; the representation only when `include` is exactly true. */
  async exportReport(include: boolean = false): Promise<void> {
    const { analysis } = this.snapshot;
    if (analysis === null) return;
    await this.runOperation('export', async () => {
      const written = checkExportResult(await this.client.exportReport(analysis.analysis_id, include === true));
      if (written) this.update({ notice: REPORT_SAVED_NOTICE });
    });
  }

  /** Clears the error and the notice on show. */
  dismiss(): void {
    this.update({ error: null, notice: '' });
  }

  /**
   * Runs one operation: refused (false) while another runs; otherwise shows
   * it as `busy`, turns a failure into the error on show, and sends every
   * pending clear, oldest first, before the window becomes idle again.
   */
  private async runOperation(kind: OperationKind, body: () => Promise<void>): Promise<boolean> {
    // Decided before the first await, so a second action in the same turn is refused.
    if (this.snapshot.busy !== null) return false;
    this.update({ busy: kind, error: null, notice: '' });
    try {
      await body();
    } catch (failure: unknown) {
      this.update({ error: normalizeError(failure) });
    }
    await this.sendPendingClears();
    this.update({ busy: null });
    return true;
  }

  private async sendPendingClears(): Promise<void> {
    // Identifiers added while a clear is outstanding are sent in the same loop.
    for (let id = this.takeOldestClear(); id !== null; id = this.takeOldestClear()) {
      try {
        await this.client.clear(id);
      } catch (failure: unknown) {
        this.update({ error: normalizeError(failure) });
      }
    }
  }

  private takeOldestClear(): string | null {
    for (const id of this.pendingClears) {
      this.pendingClears.delete(id);
      return id;
    }
    return null;
  }

  /** Installs new sources and discards every result computed from the old ones. */
  private replaceSources(sources: SourcePair): void {
    this.editGeneration += 1;
    this.discardShownAnalysis();
    const [a, b] = sources;
    this.update({
      sources: Object.freeze([Object.freeze({ ...a }), Object.freeze({ ...b })] as const),
      analysis: null,
      tokenCounts: null,
      diagnostic: null,
      view: 'workspace',
      error: null,
      notice: '',
    });
    if (this.pendingClears.size > 0 && this.snapshot.busy === null) {
      void this.runOperation('reset', () => Promise.resolve());
    }
  }

  private discardShownAnalysis(): void {
    const { analysis } = this.snapshot;
    if (analysis !== null) this.pendingClears.add(analysis.analysis_id);
  }

  /** Replaces the snapshot when a field changes, then notifies in subscription order. */
  private update(patch: Partial<StudioSnapshot>): void {
    const current = this.snapshot;
    const changed = (Object.keys(patch) as (keyof StudioSnapshot)[]).some(
      (key) => !Object.is(patch[key], current[key]),
    );
    if (!changed) return;
    this.snapshot = Object.freeze({ ...current, ...patch });
    for (const { listener } of [...this.listeners]) listener();
  }
}

/** The page's one controller over a client. */
export function createStudioController(client: StudioClient): StudioController {
  return new StudioController(client);
}
