import type { StageTimings } from '../../contract/types';
import { Panel } from '../shared/Panel';
import { TimingBreakdown } from './TimingBreakdown';

/** The engine's stage timings of this one analysis. */
export function ExecutionProfilePanel({ timings }: { readonly timings: StageTimings }) {
  return (
    <Panel eyebrow="03 / COMPUTATION" title="Execution profile">
      <TimingBreakdown timings={timings} />
      <p className="small muted">
        Single local execution, not an official benchmark. Native timings exclude diagnostics and UI.
      </p>
    </Panel>
  );
}
