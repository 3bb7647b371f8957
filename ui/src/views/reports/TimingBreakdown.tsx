import { formatDuration, formatPercent, formatRaw } from '../../contract/format';
import { timingSegments } from '../../contract/timing';
import type { StageTimings } from '../../contract/types';
import { InfoTip } from '../shared/InfoTip';

/** A segment's share of the total, 0 when nothing was measured. */
function share(value: number, total: number): number {
  return total === 0 ? 0 : value / total;
}

/** The total pipeline time, a stacked bar of its four segments and one row per segment. */
export function TimingBreakdown({ timings }: { readonly timings: StageTimings }) {
  const segments = timingSegments(timings);
  const barLabel = segments.map((segment) => `${segment.name}: ${formatRaw(segment.value)} nanoseconds`).join(', ');
  return (
    <div className="timing-breakdown">
      <p className="timing-total">{formatDuration(timings.total)}</p>
      <p className="timing-caption">
        {'Measured native pipeline '}
        <InfoTip text="Validation, representation extraction and inference are measured inside the native engine; the figure excludes IPC, rendering and later diagnostics. Other measured time is the residual, not a separately instrumented stage." />
      </p>
      <div className="timing-bar" role="img" aria-label={barLabel}>
        {segments.map((segment) => (
          <span
            key={segment.name}
            className="timing-segment"
            style={{
              width: `${share(segment.value, timings.total) * 100}%`,
              background: segment.color,
            }}
          />
        ))}
      </div>
      <ul className="timing-rows">
        {segments.map((segment) => (
          <li key={segment.name} className="timing-row">
            <span className="timing-name">
              <span className="legend-square" style={{ background: segment.color }} aria-hidden="true" />
              {segment.name}
            </span>
            <span className="timing-value">{formatDuration(segment.value)}</span>
            <span className="timing-share">
              {timings.total === 0 ? '0.00%' : formatPercent(share(segment.value, timings.total))}
            </span>
          </li>
        ))}
      </ul>
    </div>
  );
}
