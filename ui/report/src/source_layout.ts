// Cuts one source into lines of segments, each segment uniform in all that
// the pair view shows: its syntax colour, the matching fragment it belongs
// to, whether it is starter code or code forced by the task, and how many
// filter windows cover it.

import type { SyntaxKind, SyntaxSpan } from './python_syntax';

/** A half-open range of UTF-16 indices. */
export interface Span {
  start: number;
  end: number;
}

export interface Marks {
  /** Matching fragments by their index; the first listed wins where two overlap. */
  fragments: Span[];
  starter: Span[];
  taskForced: Span[];
  windows: Span[];
  /** Ranges with no look of their own whose ends end segments too (the model's units), so each is whole segments. */
  edges?: Span[];
}

export interface Segment extends Span {
  syntax: SyntaxKind | null;
  fragment: number; // -1 outside every fragment
  starter: boolean;
  taskForced: boolean;
  windows: number;
}

export interface Line {
  number: number; // 1-based
  segments: Segment[];
}

const SYNTAX_KINDS: SyntaxKind[] = [
  'comment',
  'string',
  'number',
  'keyword',
  'constant',
  'builtin',
  'decorator',
  'name',
];

function fill(array: Int32Array | Uint8Array | Uint16Array, span: Span, value: number, onlyIfUnset = false): void {
  const start = Math.max(0, span.start);
  const end = Math.min(array.length, span.end);
  for (let i = start; i < end; i++) {
    if (!onlyIfUnset || array[i] === -1) array[i] = value;
  }
}

/** The lines of `text` (split at \n, \r\n and \r) with their segments. */
export function layOutSource(text: string, syntax: SyntaxSpan[], marks: Marks): Line[] {
  const n = text.length;
  const syntaxAt = new Uint8Array(n); // 0: plain, else 1 + index in SYNTAX_KINDS
  const fragmentAt = new Int32Array(n).fill(-1);
  const starterAt = new Uint8Array(n);
  const taskForcedAt = new Uint8Array(n);
  const windowsAt = new Uint16Array(n);
  // Where a window (or a range of `edges`) starts or ends a segment ends,
  // even where the count of windows stays the same (one ends where the next
  // starts), so that each is a run of whole segments.
  const edgeAt = new Uint8Array(n + 1);
  const markEdges = (span: Span) => {
    for (const edge of [span.start, span.end]) if (edge >= 0 && edge <= n) edgeAt[edge] = 1;
  };
  for (const span of marks.edges ?? []) markEdges(span);
  for (const span of syntax) fill(syntaxAt, span, 1 + SYNTAX_KINDS.indexOf(span.kind));
  marks.fragments.forEach((span, index) => fill(fragmentAt, span, index, true));
  for (const span of marks.starter) fill(starterAt, span, 1);
  for (const span of marks.taskForced) fill(taskForcedAt, span, 1);
  for (const span of marks.windows) {
    for (let i = Math.max(0, span.start); i < Math.min(n, span.end); i++) windowsAt[i] = (windowsAt[i] ?? 0) + 1;
    markEdges(span);
  }

  const lines: Line[] = [];
  let segments: Segment[] = [];
  let segmentStart = 0;
  const close = (end: number) => {
    if (end > segmentStart) {
      const syntaxCode = syntaxAt[segmentStart] ?? 0;
      segments.push({
        start: segmentStart,
        end,
        syntax: syntaxCode === 0 ? null : (SYNTAX_KINDS[syntaxCode - 1] ?? null),
        fragment: fragmentAt[segmentStart] ?? -1,
        starter: starterAt[segmentStart] === 1,
        taskForced: taskForcedAt[segmentStart] === 1,
        windows: windowsAt[segmentStart] ?? 0,
      });
    }
  };
  const sameLook = (i: number, j: number) =>
    syntaxAt[i] === syntaxAt[j] &&
    fragmentAt[i] === fragmentAt[j] &&
    starterAt[i] === starterAt[j] &&
    taskForcedAt[i] === taskForcedAt[j] &&
    windowsAt[i] === windowsAt[j] &&
    edgeAt[i] === 0;

  for (let i = 0; i < n; i++) {
    const c = text.charCodeAt(i);
    if (c === 10 || c === 13) {
      close(i);
      lines.push({ number: lines.length + 1, segments });
      segments = [];
      if (c === 13 && text.charCodeAt(i + 1) === 10) i++;
      segmentStart = i + 1;
    } else if (i > segmentStart && !sameLook(i, segmentStart)) {
      close(i);
      segmentStart = i;
    }
  }
  close(n);
  if (segments.length > 0 || lines.length === 0) lines.push({ number: lines.length + 1, segments });
  return lines;
}
