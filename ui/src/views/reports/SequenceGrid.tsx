import { useId, useMemo, useState, type KeyboardEvent, type PointerEvent } from 'react';
import type { SequenceDiagnostic } from '../../contract/types';
import { Tag } from '../shared/Tag';
import {
  SEAM_Y,
  cellPlace,
  gridRows,
  indexReadout,
  movedPosition,
  shownPosition,
  tokenClass,
  tokenReadout,
  windowClass,
  windowReadout,
  type SequenceMode,
} from './sequenceGridModel';

export interface SequenceGridProps {
  readonly side: 'A' | 'B';
  readonly sequence: SequenceDiagnostic;
  readonly mode: SequenceMode;
  readonly kernelWidth: number;
}

function cellIndex(target: EventTarget): number | undefined {
  if (!(target instanceof Element)) return undefined;
  const index = target.getAttribute('data-cell');
  return index === null ? undefined : Number(index);
}

/** One side's encoded sequence as a 32-column grid, inspectable by pointer and keyboard. */
export function SequenceGrid({ side, sequence, mode, kernelWidth }: SequenceGridProps) {
  const [stored, setStored] = useState(0);
  const readoutId = useId();
  const cells = mode === 'tokens' ? sequence.token_ids.length : sequence.valid_window_mask.length;
  const position = shownPosition(stored, cells);
  const rows = gridRows(cells);

  const selectFromPointer = (event: PointerEvent<SVGSVGElement>) => {
    const index = cellIndex(event.target);
    if (index !== undefined) setStored(index);
  };
  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    const moved = movedPosition(event.key, position, cells);
    if (moved === undefined) return;
    event.preventDefault();
    setStored(moved);
  };

  // The cells change only with the sequence and the mode, not with every pointer move.
  const cellLayer = useMemo(
    () =>
      mode === 'tokens'
        ? sequence.token_ids.map((id, i) => <Cell key={i} index={i} className={tokenClass(id)} />)
        : sequence.valid_window_mask.map((valid, i) => <Cell key={i} index={i} className={windowClass(valid)} />),
    [mode, sequence],
  );
  const ring = cellPlace(position);
  const detail =
    mode === 'tokens'
      ? tokenReadout(sequence.token_ids[position] ?? 0)
      : windowReadout(position, kernelWidth, sequence.valid_window_mask[position] ?? false);

  return (
    <div className="sequence-grid">
      <div className="sequence-grid-title">
        <p className="eyebrow">{`SOURCE ${side} / ${mode === 'tokens' ? 'ENCODING' : 'VALID WINDOWS'}`}</p>
        <Tag>{`${cells} positions`}</Tag>
      </div>
      <div
        className="sequence-grid-drawing"
        role="group"
        tabIndex={0}
        aria-label={`Source ${side} ${mode} grid; use arrow keys to inspect cells`}
        aria-describedby={readoutId}
        onKeyDown={onKeyDown}
      >
        <svg
          viewBox={`0 0 320 ${rows * 10}`}
          aria-hidden="true"
          onPointerOver={selectFromPointer}
          onClick={selectFromPointer}
        >
          {cellLayer}
          {sequence.truncated && <line x1={0} y1={SEAM_Y} x2={320} y2={SEAM_Y} className="sequence-seam" />}
          <rect x={ring.x - 0.75} y={ring.y - 0.75} width={9.5} height={9.5} className="sequence-selection" />
        </svg>
      </div>
      <div id={readoutId} className="sequence-readout" aria-live="polite">
        <p className="sequence-readout-index">{indexReadout(position)}</p>
        <p className="sequence-readout-detail">{detail}</p>
      </div>
      <div className="sequence-counters">
        <Counter value={sequence.retained_tokens} label="Retained" />
        <Counter value={sequence.padding_tokens} label="Padding" />
        <Counter value={sequence.unknown_tokens} label="Unknown" />
        <Counter value={sequence.valid_windows} label="Valid windows" />
      </div>
      <p className="small muted">
        {sequence.truncated
          ? 'Truncated: first and last 512 tokens retained; two seam-crossing convolution windows are excluded.'
          : 'No truncation reported for this sequence.'}
      </p>
    </div>
  );
}

function Cell({ index, className }: { readonly index: number; readonly className: string }) {
  const { x, y } = cellPlace(index);
  return <rect x={x} y={y} width={8} height={8} rx={0.7} className={className} data-cell={index} />;
}

function Counter({ value, label }: { readonly value: number; readonly label: string }) {
  return (
    <div className="sequence-counter">
      <span className="sequence-counter-value">{value}</span>
      <span className="sequence-counter-label">{label}</span>
    </div>
  );
}
