// One side of a pair: its source with Python colouring, the matching
// fragments coloured, starter code greyed, code forced by the task in its
// own colour and the filters' windows marked,
// each run of text one element that the view can mark as chosen.

import type { ByteRange, Evidence, FileEntry } from './document';
import { h } from './dom';
import { gutterMark, marksByStartLine, windowMarks } from './filter_windows';
import { cellOf } from './notebook_places';
import { fragmentColour, SIDE_NAME, type Side } from './pair_sides';
import { pythonSyntax } from './python_syntax';
import { layOutSource, type Segment, type Span } from './source_layout';
import { toIndex, utf16IndexOfByte } from './utf8_offsets';

export interface RenderedSegment {
  element: HTMLElement;
  start: number;
  end: number;
  fragment: number;
}

export interface Pane {
  element: HTMLElement;
  segments: RenderedSegment[];
  /** The first element of each fragment, which takes the focus. */
  fragmentStarts: Map<number, HTMLElement>;
  /** The UTF-16 index of a byte offset of the source. */
  toIndex(byte: number): number;
  /** Puts every line of the source in the page now. */
  complete(): void;
  /** Gives the segments inside `range` (none for null) the class `name`, and takes it from the others; the first inside. */
  mark(range: { start_byte: number; end_byte: number } | null, name: string): HTMLElement | undefined;
}

// A long source shows its first lines at once and the rest in batches once
// the view is on screen, so its pair opens without waiting for thousands of
// lines to be laid out. Whatever needs a later line (a jump to a fragment, a
// filter's windows, printing) puts them all in first.
export const FIRST_LINES = 400;
const BATCH_LINES = 800;

/** What a source's runs of text are marked with. */
interface Marking {
  windowTitles: (segment: Segment) => string;
  /** The label of a fragment's first element, the one that takes the focus. */
  fragmentLabel: (fragment: number) => string;
}

function segmentElement(text: string, segment: Segment, marking: Marking, first: boolean): HTMLElement {
  const classes: string[] = [];
  if (segment.syntax) classes.push(`tok-${segment.syntax}`);
  if (segment.starter) classes.push('starter');
  if (segment.taskForced) classes.push('forced');
  if (segment.fragment >= 0) classes.push('frag', fragmentColour(segment.fragment));
  if (segment.windows > 0) classes.push('win');
  const attributes: Record<string, string | number> = {};
  if (classes.length > 0) attributes['class'] = classes.join(' ');
  if (segment.windows > 0) attributes['title'] = marking.windowTitles(segment);
  if (segment.fragment >= 0) {
    attributes['data-fragment'] = segment.fragment;
    if (first) {
      attributes['tabindex'] = 0;
      attributes['role'] = 'button';
      attributes['aria-label'] = marking.fragmentLabel(segment.fragment);
    }
  }
  return h('span', attributes, text.slice(segment.start, segment.end));
}

/**
 * The code box holding `lines`: the first FIRST_LINES at once, the rest in
 * batches once it is on screen, and all of them when `complete` is called.
 */
function progressiveCode(box: HTMLElement, lines: HTMLElement[]): () => void {
  box.append(...lines.slice(0, FIRST_LINES));
  let shown = Math.min(FIRST_LINES, lines.length);
  // Each batch waits for a frame to be painted, so the first lines show first.
  const later = (work: () => void) => requestAnimationFrame(() => setTimeout(work, 0));
  const more = () => {
    // A view left before it was complete stops here.
    if (shown >= lines.length || !box.isConnected) return;
    const end = Math.min(lines.length, shown + BATCH_LINES);
    box.append(...lines.slice(shown, end));
    shown = end;
    later(more);
  };
  if (shown < lines.length) later(more);
  return () => {
    if (shown < lines.length) box.append(...lines.slice(shown));
    shown = lines.length;
  };
}

function paneHeading(side: Side, path: string, decodedFrom: string | null): HTMLElement {
  return h(
    'h3',
    { class: 'pane-title' },
    h('span', { class: 'side-badge' }, SIDE_NAME[side]),
    ' ',
    h('span', { class: 'path' }, path),
    decodedFrom ? h('span', { class: 'decoded' }, ` (decoded from ${decodedFrom})`) : null,
  );
}

/** The pane of a file whose text the report does not carry. */
function textlessPane(side: Side, path: string): Pane {
  return {
    element: h(
      'section',
      { class: `pane pane-${side}` },
      paneHeading(side, path, null),
      h('p', { class: 'note' }, 'The text of this file is not in the report.'),
    ),
    segments: [],
    fragmentStarts: new Map(),
    toIndex: () => 0,
    complete: () => {},
    mark: () => undefined,
  };
}

/** The pane of `side`, showing `text` (undefined when the report does not carry it) with the pair's evidence. */
export function sourcePane(
  side: Side,
  path: string,
  file: Pick<FileEntry, 'decoded_from' | 'cells'> | undefined,
  text: string | undefined,
  evidence: Evidence,
  fragmentLabel: (fragment: number) => string,
): Pane {
  if (text === undefined) return textlessPane(side, path);
  const map = utf16IndexOfByte(text);
  const span = (range: ByteRange): Span => ({
    start: toIndex(map, range.start_byte),
    end: toIndex(map, range.end_byte),
  });
  const marks = windowMarks(evidence.model?.terms ?? [], side);
  const windows = marks.map((mark) => ({ ...span(mark.window), title: mark.title }));
  const marking: Marking = {
    windowTitles: (segment) =>
      windows
        .filter((w) => w.start <= segment.start && segment.end <= w.end)
        .map((w) => w.title)
        .join('\n'),
    fragmentLabel,
  };
  const lines = layOutSource(text, pythonSyntax(text), {
    fragments: evidence.fragments.map((fragment) => span(fragment[side])),
    starter: (side === 'a' ? evidence.starter_a : evidence.starter_b).map(span),
    taskForced: (side === 'a' ? evidence.task_forced_a : evidence.task_forced_b).map(span),
    windows,
    edges: (side === 'a' ? evidence.units_a : evidence.units_b).map((unit) => span(unit.span)),
  });

  const segments: RenderedSegment[] = [];
  const fragmentStarts = new Map<number, HTMLElement>();
  const startingOn = marksByStartLine(marks);
  // A notebook's lines are numbered within their cells, each cell opened by its number.
  const cells = file?.cells ?? null;
  const lineElements = lines.flatMap((line) => {
    const pieces = line.segments.map((segment) => {
      const first = segment.fragment >= 0 && !fragmentStarts.has(segment.fragment);
      const element = segmentElement(text, segment, marking, first);
      if (first) fragmentStarts.set(segment.fragment, element);
      segments.push({ element, start: segment.start, end: segment.end, fragment: segment.fragment });
      return element;
    });
    const place = cells ? cellOf(cells, line.number) : null;
    const element = h(
      'div',
      { class: 'line' },
      h('span', { class: 'ln', 'aria-hidden': 'true' }, String(place ? place.line : line.number)),
      gutterMark(startingOn.get(line.number) ?? []),
      h('span', { class: 'text' }, ...pieces),
    );
    if (place?.line !== 1) return [element];
    return [h('div', { class: 'cell-head' }, `cell ${place.cell.cell}`), element];
  });
  const code = h('div', {
    class: 'code',
    role: 'region',
    tabindex: 0,
    'aria-label': `Source ${SIDE_NAME[side]}: ${path}`,
  });
  const complete = progressiveCode(code, lineElements);
  return {
    element: h('section', { class: `pane pane-${side}` }, paneHeading(side, path, file?.decoded_from ?? null), code),
    segments,
    fragmentStarts,
    toIndex: (byte) => toIndex(map, byte),
    complete,
    mark(range, name) {
      complete();
      const start = range ? toIndex(map, range.start_byte) : -1;
      const end = range ? toIndex(map, range.end_byte) : -1;
      let first: HTMLElement | undefined;
      for (const segment of segments) {
        const inside = segment.start >= start && segment.end <= end && segment.end > segment.start;
        segment.element.classList.toggle(name, inside);
        if (inside) first ??= segment.element;
      }
      return first;
    },
  };
}
