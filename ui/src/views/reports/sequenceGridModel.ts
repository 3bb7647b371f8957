// Geometry, colours and keyboard moves of a sequence grid, free of React.

export type SequenceMode = 'tokens' | 'mask';

export const GRID_COLUMNS = 32;
/** The boundary after the first 512 positions, where a truncated sequence was joined. */
export const SEAM_Y = 160;

export interface CellPlace {
  readonly x: number;
  readonly y: number;
}

/** The top-left corner of cell i's 8 × 8 square in the 320-wide drawing. */
export function cellPlace(i: number): CellPlace {
  return { x: 10 * (i % GRID_COLUMNS) + 1, y: 10 * Math.floor(i / GRID_COLUMNS) + 1 };
}

/** The number of drawn rows for a number of cells. */
export function gridRows(cells: number): number {
  return Math.ceil(cells / GRID_COLUMNS);
}

/** The colour class of a token id: PAD, UNK or a learned entry. */
export function tokenClass(id: number): 'cell-pad' | 'cell-unk' | 'cell-learned' {
  if (id === 0) return 'cell-pad';
  if (id === 1) return 'cell-unk';
  return 'cell-learned';
}

/** The colour class of a window flag. */
export function windowClass(valid: boolean): 'cell-valid' | 'cell-pad' {
  return valid ? 'cell-valid' : 'cell-pad';
}

/** The stored selection as shown: clamped to the last cell. */
export function shownPosition(stored: number, cells: number): number {
  return Math.min(Math.max(stored, 0), cells - 1);
}

/**
 * The position a key moves the selection to, clamped to the cells, or undefined for a key
 * the grid leaves alone.
 */
export function movedPosition(key: string, position: number, cells: number): number | undefined {
  const last = cells - 1;
  const clamp = (p: number) => Math.min(Math.max(p, 0), last);
  switch (key) {
    case 'ArrowRight':
      return clamp(position + 1);
    case 'ArrowLeft':
      return clamp(position - 1);
    case 'ArrowDown':
      return clamp(position + GRID_COLUMNS);
    case 'ArrowUp':
      return clamp(position - GRID_COLUMNS);
    case 'Home':
      return 0;
    case 'End':
      return last;
    default:
      return undefined;
  }
}

/** "INDEX 0042 / ZERO-BASED". */
export function indexReadout(position: number): string {
  return `INDEX ${String(position).padStart(4, '0')} / ZERO-BASED`;
}

/** What the selected token is. */
export function tokenReadout(id: number): string {
  const kind = id === 0 ? 'PAD' : id === 1 ? 'UNK' : 'learned vocabulary entry';
  return `Token ID ${id} · ${kind}`;
}

/** Which positions the selected window covers and whether the model used it. */
export function windowReadout(position: number, kernelWidth: number, valid: boolean): string {
  return `Window ${position}–${position + kernelWidth - 1} · ${valid ? 'valid' : 'excluded'}`;
}
