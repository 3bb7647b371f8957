// One pair side by side: both sources with Python colouring, the matching
// fragments coloured alike on both sides and linked (activate one side, the
// other scrolls to its match), starter code greyed, and the model's own
// account: for each of its 32 filters the window of each file where the
// filter peaked and the filter's exact term of the logit. Built only when
// the reader opens the pair.

import type { ByteRange, CompareDocument, Evidence, Pair, Term, Window } from './document';
import { h, type Child } from './dom';
import { formatLines, formatPercent, formatScore, formatSigned } from './format';
import { pythonSyntax } from './python_syntax';
import { layOutSource, type Span } from './source_layout';
import { toIndex, utf16IndexOfByte } from './utf8_offsets';

export const FRAGMENT_COLOURS = 8;

type Side = 'a' | 'b';

interface RenderedSegment {
  element: HTMLElement;
  start: number;
  end: number;
  fragment: number;
}

interface Pane {
  element: HTMLElement;
  segments: RenderedSegment[];
  fragmentStarts: Map<number, HTMLElement>;
  toIndex(byte: number): number;
  /** Puts every line of the source in the page now. */
  complete(): void;
}

// A long source shows its first lines at once and the rest in batches once
// the view is on screen, so its pair opens without waiting for thousands of
// lines to be laid out. Whatever needs a later line (a jump to a fragment, a
// filter's windows, printing) puts them all in first.
export const FIRST_LINES = 400;
const BATCH_LINES = 800;

// The shown pair view's completion, for printing: one listener for the page.
let completeShownPair: (() => void) | null = null;
window.addEventListener('beforeprint', () => completeShownPair?.());

const other = (side: Side): Side => (side === 'a' ? 'b' : 'a');
const SIDE_NAME = { a: 'A', b: 'B' } as const;

/** A filter with no window stays at 0 on that file: it peaked nowhere. */
function windowText(window: Window | null): string {
  if (window === null) return 'none: the filter stays at 0';
  return `${window.start_line}:${window.start_column}\u2013${window.end_line}:${window.end_column}`;
}

interface WindowMark {
  span: Window;
  term: number; // index in the model's terms
  title: string;
}

function windowMarks(terms: Term[], side: Side): WindowMark[] {
  const marks: WindowMark[] = [];
  terms.forEach((term, index) => {
    const window = term[side];
    if (window)
      marks.push({ span: window, term: index, title: `filter ${term.filter}: term ${formatSigned(term.term)}` });
  });
  return marks;
}

/** The gutter mark of a line where windows start: the first one's term index, all their titles. */
function gutterMark(marks: WindowMark[]): HTMLElement {
  const first = marks[0];
  if (!first) return h('span', { class: 'wm', 'aria-hidden': 'true' });
  return h(
    'span',
    { class: 'wm', 'aria-hidden': 'true', 'data-term': first.term, title: marks.map((m) => m.title).join('\n') },
    marks.length > 1 ? String(marks.length) : '\u25c6',
  );
}

function sourcePane(
  side: Side,
  path: string,
  text: string | undefined,
  evidence: Evidence,
  fragmentLabel: (index: number, side: Side) => string,
): Pane {
  const heading = h(
    'h3',
    { class: 'pane-title' },
    h('span', { class: 'side-badge' }, SIDE_NAME[side]),
    ' ',
    h('span', { class: 'path' }, path),
  );
  if (text === undefined) {
    return {
      element: h(
        'section',
        { class: `pane pane-${side}` },
        heading,
        h('p', { class: 'note' }, 'The text of this file is not in the report.'),
      ),
      segments: [],
      fragmentStarts: new Map(),
      toIndex: () => 0,
      complete: () => {},
    };
  }
  const map = utf16IndexOfByte(text);
  const span = (range: ByteRange): Span => ({
    start: toIndex(map, range.start_byte),
    end: toIndex(map, range.end_byte),
  });
  const marks = windowMarks(evidence.model.terms, side);
  const windows = marks.map((mark) => ({ ...span(mark.span), title: mark.title }));
  const startingOn = new Map<number, WindowMark[]>();
  for (const mark of marks)
    startingOn.set(mark.span.start_line, [...(startingOn.get(mark.span.start_line) ?? []), mark]);
  const lines = layOutSource(text, pythonSyntax(text), {
    fragments: evidence.fragments.map((fragment) => span(fragment[side])),
    starter: (side === 'a' ? evidence.starter_a : evidence.starter_b).map(span),
    windows,
  });

  const segments: RenderedSegment[] = [];
  const fragmentStarts = new Map<number, HTMLElement>();
  const lineElements = lines.map((line) => {
    const pieces = line.segments.map((segment) => {
      const classes: string[] = [];
      if (segment.syntax) classes.push(`tok-${segment.syntax}`);
      if (segment.starter) classes.push('starter');
      if (segment.fragment >= 0) classes.push('frag', `frag-${segment.fragment % FRAGMENT_COLOURS}`);
      if (segment.windows > 0) classes.push('win');
      const attributes: Record<string, string | number> = {};
      if (classes.length > 0) attributes['class'] = classes.join(' ');
      if (segment.windows > 0) {
        attributes['title'] = windows
          .filter((w) => w.start <= segment.start && segment.end <= w.end)
          .map((w) => w.title)
          .join('\n');
      }
      if (segment.fragment >= 0) {
        attributes['data-fragment'] = segment.fragment;
        if (!fragmentStarts.has(segment.fragment)) {
          attributes['tabindex'] = 0;
          attributes['role'] = 'button';
          attributes['aria-label'] = fragmentLabel(segment.fragment, side);
        }
      }
      const element = h('span', attributes, text.slice(segment.start, segment.end));
      if (segment.fragment >= 0 && !fragmentStarts.has(segment.fragment)) fragmentStarts.set(segment.fragment, element);
      segments.push({ element, start: segment.start, end: segment.end, fragment: segment.fragment });
      return element;
    });
    return h(
      'div',
      { class: 'line' },
      h('span', { class: 'ln', 'aria-hidden': 'true' }, String(line.number)),
      gutterMark(startingOn.get(line.number) ?? []),
      h('span', { class: 'text' }, ...pieces),
    );
  });
  const code = h(
    'div',
    { class: 'code', role: 'region', tabindex: 0, 'aria-label': `Source ${SIDE_NAME[side]}: ${path}` },
    ...lineElements.slice(0, FIRST_LINES),
  );
  let shown = Math.min(FIRST_LINES, lineElements.length);
  const complete = () => {
    if (shown < lineElements.length) code.append(...lineElements.slice(shown));
    shown = lineElements.length;
  };
  // Each batch waits for a frame to be painted, so the first lines show first.
  const later = (work: () => void) => requestAnimationFrame(() => setTimeout(work, 0));
  const more = () => {
    // A view left before it was complete stops here.
    if (shown >= lineElements.length || !code.isConnected) return;
    const end = Math.min(lineElements.length, shown + BATCH_LINES);
    code.append(...lineElements.slice(shown, end));
    shown = end;
    later(more);
  };
  if (shown < lineElements.length) later(more);
  return {
    element: h('section', { class: `pane pane-${side}` }, heading, code),
    segments,
    fragmentStarts,
    toIndex: (byte) => toIndex(map, byte),
    complete,
  };
}

function facts(pair: Pair, evidence: Evidence): HTMLElement {
  const fact = (term: string, value: string) => [h('dt', {}, term), h('dd', {}, value)];
  return h(
    'dl',
    { class: 'pair-facts' },
    ...fact('Score', `${formatScore(pair.score)} (${pair.class})`),
    ...fact('Margin from the threshold', formatSigned(pair.margin)),
    ...fact('Logit', formatSigned(pair.logit)),
    ...fact('Matched share of A', formatPercent(evidence.coverage_a)),
    ...fact('Matched share of B', formatPercent(evidence.coverage_b)),
    ...fact('Matching fragments', String(evidence.fragments.length)),
  );
}

function filePairs(doc: CompareDocument, pair: Pair): Child {
  if (pair.file_pairs.length <= 1) return null;
  const path = (id: number) => doc.files[id]?.path ?? `file ${id}`;
  return h(
    'table',
    { class: 'plain' },
    h('caption', {}, 'The file pairs behind this pair of submissions, best first; the evidence below is for the first'),
    h(
      'thead',
      {},
      h(
        'tr',
        {},
        h('th', { scope: 'col' }, 'File of A'),
        h('th', { scope: 'col' }, 'File of B'),
        h('th', { scope: 'col', class: 'number' }, 'Score'),
        h('th', { scope: 'col', class: 'number' }, 'Logit'),
      ),
    ),
    h(
      'tbody',
      {},
      ...pair.file_pairs.map((files) =>
        h(
          'tr',
          {},
          h('td', { class: 'path' }, path(files.file_a)),
          h('td', { class: 'path' }, path(files.file_b)),
          h('td', { class: 'number' }, formatScore(files.score)),
          h('td', { class: 'number' }, formatSigned(files.logit)),
        ),
      ),
    ),
  );
}

function termBar(term: number, largest: number): HTMLElement {
  const bar = h('span', { class: `term-bar ${term >= 0 ? 'term-up' : 'term-down'}`, 'aria-hidden': 'true' });
  bar.style.width = `${largest === 0 ? 0 : (Math.abs(term) / largest) * 100}%`;
  return h('span', { class: 'term-track' }, bar);
}

export function pairView(
  doc: CompareDocument,
  pair: Pair,
  previous: Pair | undefined,
  next: Pair | undefined,
): HTMLElement {
  const evidence: Evidence = pair.evidence ?? {
    fragments: [],
    coverage_a: 0,
    coverage_b: 0,
    starter_a: [],
    starter_b: [],
    model: { bias: 0, logit: pair.logit, terms: [] },
  };
  const fragmentText = (index: number) => {
    const fragment = evidence.fragments[index];
    if (!fragment) return '';
    return `A ${formatLines(fragment.a.start_line, fragment.a.end_line)} \u2194 B ${formatLines(fragment.b.start_line, fragment.b.end_line)}, ${fragment.tokens} tokens`;
  };
  const fragmentLabel = (index: number, side: Side) =>
    `Fragment ${index + 1} (${fragmentText(index)}): go to its match in ${SIDE_NAME[other(side)]}`;
  const sourceOf = (id: number) => doc.sources[String(id)];
  const pathOf = (id: number, fallback: string) => doc.files[id]?.path ?? fallback;
  const panes: Record<Side, Pane> = {
    a: sourcePane('a', pathOf(pair.file_a, pair.a), sourceOf(pair.file_a), evidence, fragmentLabel),
    b: sourcePane('b', pathOf(pair.file_b, pair.b), sourceOf(pair.file_b), evidence, fragmentLabel),
  };
  const completeBoth = () => {
    panes.a.complete();
    panes.b.complete();
  };
  completeShownPair = completeBoth;
  const status = h('p', { class: 'selection-status', role: 'status', 'aria-live': 'polite' });

  // Fragments: activating one side marks the fragment on both and brings
  // the other side's match into view, focused, so Enter leads back again.
  function activateFragment(index: number, from: Side | null): void {
    completeBoth();
    for (const side of ['a', 'b'] as const) {
      for (const line of panes[side].element.querySelectorAll('.line.in-active')) line.classList.remove('in-active');
      for (const segment of panes[side].segments) {
        const inside = segment.fragment === index;
        segment.element.classList.toggle('active', inside);
        if (inside) segment.element.closest('.line')?.classList.add('in-active');
      }
    }
    status.textContent = `Fragment ${index + 1}: ${fragmentText(index)}.`;
    const targets = from === null ? (['a', 'b'] as const) : ([other(from)] as const);
    for (const side of targets) {
      const target = panes[side].fragmentStarts.get(index);
      target?.scrollIntoView({ block: 'center' });
      if (from !== null) target?.focus({ preventScroll: true });
    }
    fragmentList
      .querySelectorAll('button')
      .forEach((button, i) => button.setAttribute('aria-pressed', String(i === index)));
  }
  for (const side of ['a', 'b'] as const) {
    const pane = panes[side].element;
    const fragmentOf = (event: Event) => {
      const target = (event.target as Element | null)?.closest('[data-fragment]');
      return target ? Number(target.getAttribute('data-fragment')) : -1;
    };
    pane.addEventListener('click', (event) => {
      const mark = (event.target as Element | null)?.closest('[data-term]');
      if (mark) {
        activateTerm(Number(mark.getAttribute('data-term')));
        return;
      }
      const index = fragmentOf(event);
      if (index >= 0) activateFragment(index, side);
    });
    pane.addEventListener('keydown', (event) => {
      if (event.key !== 'Enter' && event.key !== ' ') return;
      const index = fragmentOf(event);
      if (index < 0) return;
      event.preventDefault();
      activateFragment(index, side);
    });
  }

  const fragmentList = h(
    'ol',
    { class: 'fragment-list' },
    ...evidence.fragments.map((_, index) => {
      const button = h(
        'button',
        { type: 'button', 'aria-pressed': 'false' },
        h('span', { class: `swatch frag frag-${index % FRAGMENT_COLOURS}`, 'aria-hidden': 'true' }),
        fragmentText(index),
      );
      button.addEventListener('click', () => activateFragment(index, null));
      return h('li', {}, button);
    }),
  );

  // Filter windows: activating a filter marks its window in each file.
  const terms = evidence.model.terms;
  const largest = Math.max(0, ...terms.map((term) => Math.abs(term.term)));
  const termButtons: HTMLButtonElement[] = [];
  function activateTerm(index: number): void {
    const term = terms[index];
    if (!term) return;
    completeBoth();
    for (const side of ['a', 'b'] as const) {
      const window = term[side];
      const pane = panes[side];
      const start = window ? pane.toIndex(window.start_byte) : -1;
      const end = window ? pane.toIndex(window.end_byte) : -1;
      let first: HTMLElement | undefined;
      for (const segment of pane.segments) {
        const inside = segment.start >= start && segment.end <= end && segment.end > segment.start;
        segment.element.classList.toggle('win-active', inside);
        if (inside && !first) first = segment.element;
      }
      first?.scrollIntoView({ block: 'center' });
    }
    termButtons.forEach((button, i) => button.setAttribute('aria-pressed', String(i === index)));
    status.textContent = `Filter ${term.filter}: term ${formatSigned(term.term)}; A window ${windowText(term.a)}, B window ${windowText(term.b)}.`;
  }
  const termRows = terms.map((term, index) => {
    const button = h(
      'button',
      { type: 'button', 'aria-pressed': 'false', 'aria-label': `Show the windows of filter ${term.filter}` },
      `Filter ${term.filter}`,
    );
    button.addEventListener('click', () => activateTerm(index));
    termButtons.push(button);
    return h(
      'tr',
      {},
      h('td', {}, button),
      h('td', { class: 'number' }, formatSigned(term.weight)),
      h('td', { class: 'number' }, term.a_value.toFixed(4)),
      h('td', { class: 'number' }, term.b_value.toFixed(4)),
      h('td', { class: 'number term' }, formatSigned(term.term, 5), termBar(term.term, largest)),
      h('td', {}, windowText(term.a)),
      h('td', {}, windowText(term.b)),
    );
  });
  const termSum = terms.reduce((sum, term) => sum + term.term, 0);
  const termBody = h('tbody', {}, ...termRows);
  const order = h('button', { type: 'button', 'aria-pressed': 'false' }, 'Largest terms first');
  order.addEventListener('click', () => {
    const bySize = order.getAttribute('aria-pressed') !== 'true';
    order.setAttribute('aria-pressed', String(bySize));
    const indices = terms.map((_, i) => i);
    if (bySize) indices.sort((x, y) => Math.abs(terms[y]?.term ?? 0) - Math.abs(terms[x]?.term ?? 0) || x - y);
    termBody.replaceChildren(...indices.flatMap((i) => termRows[i] ?? []));
  });

  const navigation = h(
    'nav',
    { class: 'pair-nav', 'aria-label': 'Pairs' },
    h('a', { href: '#pairs' }, '\u2190 All pairs'),
    previous ? h('a', { href: `#pair-${previous.rank}` }, `Previous: pair ${previous.rank}`) : null,
    next ? h('a', { href: `#pair-${next.rank}` }, `Next: pair ${next.rank}`) : null,
  );
  const hasStarter = evidence.starter_a.length + evidence.starter_b.length > 0;

  const view = h(
    'section',
    { class: 'view pair-view', 'aria-labelledby': 'view-title' },
    navigation,
    h(
      'h2',
      { id: 'view-title', tabindex: -1 },
      `Pair ${pair.rank}: `,
      h('span', { class: 'path' }, pair.a),
      ' \u2194 ',
      h('span', { class: 'path' }, pair.b),
    ),
    facts(pair, evidence),
    filePairs(doc, pair),
    h(
      'ul',
      { class: 'legend', 'aria-label': 'Legend' },
      h(
        'li',
        {},
        h('span', { class: 'swatch frag frag-0', 'aria-hidden': 'true' }),
        'matching fragment (same colour on both sides)',
      ),
      h(
        'li',
        {},
        h('span', { class: 'swatch starter', 'aria-hidden': 'true' }),
        'starter code, not counted as matching',
      ),
      h(
        'li',
        {},
        h('span', { class: 'swatch win', 'aria-hidden': 'true' }),
        'window where a filter of the model peaked',
      ),
      h(
        'li',
        {},
        h('span', { class: 'wm', 'aria-hidden': 'true' }, '\u25c6'),
        'a window starts on this line (a number: several); choose it to mark them',
      ),
    ),
    status,
    h('div', { class: 'panes' }, panes.a.element, panes.b.element),
    h(
      'section',
      { class: 'fragments', 'aria-labelledby': 'fragments-title' },
      h('h3', { id: 'fragments-title' }, 'Matching fragments'),
      h(
        'p',
        { class: 'note' },
        'Stretches of tokens that occur in both files once names, numbers and layout are set aside. ' +
          'Choose one here, or in either source, to bring its match into view.' +
          (hasStarter
            ? ' Starter code (grey) also occurs in a base file: it is not counted as matching, but the model\u2019s score is computed on the whole files and is left as it is.'
            : ''),
      ),
      evidence.fragments.length > 0 ? fragmentList : h('p', {}, 'No matching fragment.'),
    ),
    h(
      'section',
      { class: 'model', 'aria-labelledby': 'model-title' },
      h('h3', { id: 'model-title' }, 'What the model compared'),
      h(
        'p',
        { class: 'note' },
        'The network encodes each file into 32 values, one per filter: the highest response of that filter over ' +
          'any window of consecutive tokens. For each filter this table gives the window of A and of B where that maximum was ' +
          'reached and its exact term of the logit, weight \u00d7 |A value \u2212 B value|. The bias plus the 32 terms is the logit, ' +
          'and the score is its sigmoid: this is an exact account of what the network computed for this pair.',
      ),
      h(
        'p',
        { class: 'note caution' },
        'It is not an explanation of why the files are alike, and neither it nor the matching fragments ' +
          'is proof of copying: they are evidence for a person to weigh.',
      ),
      h('p', {}, order),
      h(
        'table',
        { class: 'plain terms' },
        h(
          'caption',
          {},
          `Bias ${formatSigned(evidence.model.bias, 5)} + sum of terms ${formatSigned(termSum, 5)} = logit ${formatSigned(evidence.model.logit, 5)}`,
        ),
        h(
          'thead',
          {},
          h(
            'tr',
            {},
            ...[
              'Filter',
              'Weight',
              'A value',
              'B value',
              'Term',
              'Window in A (line:column)',
              'Window in B (line:column)',
            ].map((label, i) => h('th', { scope: 'col', class: i >= 1 && i <= 4 ? 'number' : undefined }, label)),
          ),
        ),
        termBody,
      ),
    ),
  );
  return view;
}
