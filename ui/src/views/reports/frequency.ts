// The frequency profile's rows: how often each retained id occurs on either side.

export interface FrequencyRow {
  readonly id: number;
  readonly countA: number;
  readonly countB: number;
}

export interface FrequencyProfileData {
  readonly rows: readonly FrequencyRow[];
  /** The largest single count on either side, at least 1: the full bar width. */
  readonly scale: number;
}

const HIGHEST_ID = 127;

function countIds(ids: readonly number[]): number[] {
  const counts = new Array<number>(HIGHEST_ID + 1).fill(0);
  for (const id of ids) {
    if (id >= 1 && id <= HIGHEST_ID) counts[id] = (counts[id] ?? 0) + 1;
  }
  return counts;
}

/**
 * One row per id 1…127 that occurs on either side (padding, id 0, never counts), by
 * combined count, largest first, and equal sums by id, smallest first.
 */
export function frequencyProfile(first: readonly number[], second: readonly number[]): FrequencyProfileData {
  const a = countIds(first);
  const b = countIds(second);
  const rows: FrequencyRow[] = [];
  for (let id = 1; id <= HIGHEST_ID; id += 1) {
    const countA = a[id] ?? 0;
    const countB = b[id] ?? 0;
    if (countA > 0 || countB > 0) rows.push({ id, countA, countB });
  }
  rows.sort((x, y) => y.countA + y.countB - (x.countA + x.countB) || x.id - y.id);
  const scale = Math.max(1, ...rows.map((row) => Math.max(row.countA, row.countB)));
  return { rows, scale };
}

/** "ID 007", and "ID 001 / UNK" for the unknown token. */
export function frequencyRowLabel(id: number): string {
  const label = `ID ${String(id).padStart(3, '0')}`;
  return id === 1 ? `${label} / UNK` : label;
}
