import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import type { ByteRange, Pair } from './document';
import { pairView } from './pair_view';
import { FIRST_LINES } from './source_pane';
import { fixtureDocument, listedPair } from './test_fixture';

// Two sources of 900 short lines; one fragment and one filter window on
// their last lines, past the lines a pair view shows at once.
const LINES = 900;
const source = Array.from({ length: LINES }, (_, i) => `x${i} = ${i}\n`).join('');
const lastLine = (): ByteRange => {
  const start = source.lastIndexOf('x', source.length - 2);
  return { start_byte: start, end_byte: source.length - 1, start_line: LINES, end_line: LINES };
};

function view(): HTMLElement {
  const doc = fixtureDocument();
  doc.sources = { '0': source, '1': source };
  const window = { ...lastLine(), window: 0, start_column: 1, end_column: 12 };
  const pair: Pair = listedPair({
    rank: 1,
    a: 'a.py',
    b: 'b.py',
    file_a: 0,
    file_b: 1,
    file_pairs: [],
    evidence: {
      fragments: [{ a: lastLine(), b: lastLine(), tokens: 3 }],
      coverage_a: 0,
      coverage_b: 0,
      starter_a: [],
      starter_b: [],
      task_forced_a: [],
      task_forced_b: [],
      units_a: [],
      units_b: [],
      model: {
        bias: 2,
        logit: 2,
        terms: [{ filter: 0, weight: 0, a_value: 0, b_value: 0, term: 0, a: window, b: window }],
      },
    },
  });
  return pairView(doc, pair, undefined, undefined);
}

const lines = (element: HTMLElement, side: string) => element.querySelectorAll(`.pane-${side} .line`).length;

beforeAll(() => {
  // jsdom lays nothing out, so it has nothing to scroll to.
  if (!('scrollIntoView' in Element.prototype)) Object.assign(Element.prototype, { scrollIntoView() {} });
});

afterEach(() => {
  vi.useRealTimers();
  document.body.replaceChildren();
});

describe('a pair view of long sources', () => {
  it('shows the first lines at once and the rest once it is on screen', () => {
    vi.useFakeTimers();
    const element = view();
    expect([lines(element, 'a'), lines(element, 'b')]).toEqual([FIRST_LINES, FIRST_LINES]);
    document.body.append(element);
    vi.runAllTimers();
    expect([lines(element, 'a'), lines(element, 'b')]).toEqual([LINES, LINES]);
  });

  it.each([
    [
      'a jump to a fragment',
      (element: HTMLElement) => element.querySelector<HTMLButtonElement>('.fragment-list button')!.click(),
    ],
    [
      'a filter\u2019s windows',
      (element: HTMLElement) => element.querySelector<HTMLButtonElement>('table.terms button')!.click(),
    ],
    ['printing', () => window.dispatchEvent(new Event('beforeprint'))],
  ])('puts every line in at once for %s', (_, act) => {
    vi.useFakeTimers(); // no batch runs: only the act completes the sources
    const element = view();
    act(element);
    expect([lines(element, 'a'), lines(element, 'b')]).toEqual([LINES, LINES]);
    expect(element.querySelectorAll('.pane-b .frag, .pane-b .win-active').length).toBeGreaterThan(0);
  });
});
