// The workspace's derived texts and enablement, as pure functions of the snapshot and of
// which editors have finished loading.
import { sourceLimit, validateSource } from '../../contract/source';
import { formatDuration } from '../../contract/format';
import { engineState } from '../frame/engineState';
import type { StudioSnapshot } from '../studioTypes';

const PANE_LETTERS = ['A', 'B'] as const;

/** "Source A: …" for every pane that may not be sent, A first, joined by one space. */
function validationHint(snapshot: StudioSnapshot): string | undefined {
  const limit = sourceLimit(snapshot.info);
  const failures = snapshot.sources.flatMap((source, index) => {
    const message = validateSource(source.text, limit);
    return message === null ? [] : [`Source ${PANE_LETTERS[index] ?? ''}: ${message}`];
  });
  return failures.length > 0 ? failures.join(' ') : undefined;
}

/** The hint line under the run controls: the first case that applies. */
export function hintText(snapshot: StudioSnapshot, editorsReady: boolean): string {
  if (snapshot.busy === 'analysis') return 'Running native inference…';
  if (snapshot.info === null) {
    return engineState(snapshot) === 'unavailable' ? 'Verified engine unavailable.' : 'Waiting for verified engine.';
  }
  const invalid = validationHint(snapshot);
  if (invalid !== undefined) return invalid;
  if (!editorsReady) return 'Loading local editors…';
  if (snapshot.analysis !== null) {
    return `Analysis complete · ${formatDuration(snapshot.analysis.timings_ns.total)}`;
  }
  return 'Ready to compare.';
}

/** The run button is live only when an analysis could actually be sent. */
export function canRun(snapshot: StudioSnapshot, editorsReady: boolean): boolean {
  return snapshot.busy === null && snapshot.info !== null && editorsReady && validationHint(snapshot) === undefined;
}
