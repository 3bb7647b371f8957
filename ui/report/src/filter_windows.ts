// The windows where the model's filters peaked, as the pair view marks them
// in a source: a dotted underline with the filter's term as its title, and a
// mark in the gutter of the line where a window starts.

import type { Cell, Term, Window } from './document';
import { h } from './dom';
import { formatSigned } from './format';
import { formatPoints } from './notebook_places';
import type { Side } from './pair_sides';

export interface WindowMark {
  window: Window;
  term: number; // index in the model's terms
  title: string;
}

/** A filter with no window stays at 0 on that file: it peaked nowhere. */
export function windowText(window: Window | null, cells: readonly Cell[] | null = null): string {
  if (window === null) return 'none: the filter stays at 0';
  return formatPoints(
    cells,
    { line: window.start_line, column: window.start_column },
    { line: window.end_line, column: window.end_column },
  );
}

/** The windows of `side`, one for each filter that peaked there. */
export function windowMarks(terms: Term[], side: Side): WindowMark[] {
  const marks: WindowMark[] = [];
  terms.forEach((term, index) => {
    const window = term[side];
    if (window) marks.push({ window, term: index, title: `filter ${term.filter}: term ${formatSigned(term.term)}` });
  });
  return marks;
}

/** The marks by the line their window starts on. */
export function marksByStartLine(marks: WindowMark[]): Map<number, WindowMark[]> {
  const byLine = new Map<number, WindowMark[]>();
  for (const mark of marks) {
    const line = byLine.get(mark.window.start_line);
    if (line) line.push(mark);
    else byLine.set(mark.window.start_line, [mark]);
  }
  return byLine;
}

/** The gutter mark of a line where windows start: the first one's term index, all their titles. */
export function gutterMark(marks: WindowMark[]): HTMLElement {
  const first = marks[0];
  if (!first) return h('span', { class: 'wm', 'aria-hidden': 'true' });
  return h(
    'span',
    { class: 'wm', 'aria-hidden': 'true', 'data-term': first.term, title: marks.map((m) => m.title).join('\n') },
    marks.length > 1 ? String(marks.length) : '\u25c6',
  );
}
