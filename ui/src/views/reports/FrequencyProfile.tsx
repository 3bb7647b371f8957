import { useState } from 'react';
import { Legend } from '../shared/Legend';
import { frequencyProfile, frequencyRowLabel } from './frequency';

const TOP_ROWS = 12;
const SIDES = [
  { swatch: 'legend-brand', text: ' Source A' },
  { swatch: 'legend-accent', text: ' Source B' },
];

function Bar({ fraction, side }: { readonly fraction: number; readonly side: 'a' | 'b' }) {
  return (
    <span className="frequency-bar">
      <span className={`frequency-fill frequency-fill-${side}`} style={{ width: `${fraction * 100}%` }} />
    </span>
  );
}

/** Which retained ids occur how often in each source. */
export function FrequencyProfile({
  first,
  second,
}: {
  readonly first: readonly number[];
  readonly second: readonly number[];
}) {
  const [showAll, setShowAll] = useState(false);
  const { rows, scale } = frequencyProfile(first, second);
  const shown = showAll ? rows : rows.slice(0, TOP_ROWS);
  return (
    <div className="frequency-profile">
      <div className="frequency-head">
        <p className="small muted">Retained token IDs only; padding excluded. Sorted by combined count.</p>
        <button
          type="button"
          className="button button-secondary button-small"
          onClick={() => setShowAll((all) => !all)}
        >
          {`${showAll ? 'Top 12' : 'Show all'} (${rows.length})`}
        </button>
      </div>
      <Legend items={SIDES} />
      {rows.length === 0 ? (
        <p className="small muted">No retained non-padding tokens.</p>
      ) : (
        <ul className="frequency-rows">
          {shown.map((row) => (
            <li key={row.id} className="frequency-row">
              <span className="frequency-id">{frequencyRowLabel(row.id)}</span>
              <span className="frequency-bars">
                <Bar fraction={row.countA / scale} side="a" />
                <Bar fraction={row.countB / scale} side="b" />
              </span>
              <span className="frequency-counts">{`${row.countA} / ${row.countB}`}</span>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
