// Places in a notebook as the notebook shows them: its compared text joins
// the code cells, and each line of it is "cell N, line M".

import type { Cell } from './document';
import { formatLines } from './format';

/** The cell holding `line` of the compared text, and the line within it; null outside every cell. */
export function cellOf(cells: readonly Cell[], line: number): { cell: Cell; line: number } | null {
  const cell = cells.find((c) => c.first_line <= line && line < c.first_line + c.lines);
  return cell ? { cell, line: line - cell.first_line + 1 } : null;
}

/** "lines 3–9" of a script; "cell 3, lines 2–6" or "cell 3, line 2 – cell 4, line 1" of a notebook. */
export function formatPlace(cells: readonly Cell[] | null, start: number, end: number): string {
  const from = cells ? cellOf(cells, start) : null;
  const to = cells ? cellOf(cells, end) : null;
  if (!from || !to) return formatLines(start, end);
  if (from.cell === to.cell) return `cell ${from.cell.cell}, ${formatLines(from.line, to.line)}`;
  return `cell ${from.cell.cell}, line ${from.line} \u2013 cell ${to.cell.cell}, line ${to.line}`;
}

/** "3:5–4:2" (line:column) of a script; "cell 3, 2:5–3:2" of a notebook, the cell named again when the end is in another. */
export function formatPoints(
  cells: readonly Cell[] | null,
  start: { line: number; column: number },
  end: { line: number; column: number },
): string {
  const from = cells ? cellOf(cells, start.line) : null;
  const to = cells ? cellOf(cells, end.line) : null;
  if (!from || !to) return `${start.line}:${start.column}\u2013${end.line}:${end.column}`;
  const tail = from.cell === to.cell ? '' : `cell ${to.cell.cell}, `;
  return `cell ${from.cell.cell}, ${from.line}:${start.column}\u2013${tail}${to.line}:${end.column}`;
}
