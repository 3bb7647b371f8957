import { afterEach, describe, expect, it } from 'vitest';
import type { Pair } from './document';
import { createFilesView } from './files_view';
import { createPairsView } from './pairs_view';
import { fixtureDocument, listedPair } from './test_fixture';

const pair = (rank: number): Pair =>
  listedPair({ rank, a: `subs/a${rank}.py`, b: `subs/b${rank}.py`, similarity: 1 - rank / 1000 });

function document250() {
  const doc = fixtureDocument();
  Object.assign(doc.summary, { threshold: 0.5, pairs: 300, files: 250, usable: 250, skipped: 0 });
  doc.pairs = Array.from({ length: 250 }, (_, i) => pair(i + 1));
  doc.files = Array.from({ length: 250 }, (_, id) => ({
    id,
    path: `subs/f${id}.py`,
    submission: `subs/f${id}.py`,
    bytes: 10,
    sha256: null,
    tokens: 1,
    lines: 1,
    skip: null,
    decoded_from: null,
    cells: null,
  }));
  return doc;
}

afterEach(() => document.body.replaceChildren());

describe('printing a long list', () => {
  it.each([
    ['pairs', (doc: ReturnType<typeof document250>) => createPairsView(doc).element],
    ['files', createFilesView],
  ])('prints every row of the %s, then shows the page it showed', (_, create) => {
    const view = create(document250());
    document.body.append(view);
    const rows = () => view.querySelectorAll('tbody tr').length;
    const next = [...view.querySelectorAll('button')].find((button) => button.textContent === 'Next page')!;
    next.click();
    expect(rows()).toBe(100);
    expect(view.querySelector('tbody tr td')!.textContent).toMatch(/^(101|subs\/f100\.py)$/);

    window.dispatchEvent(new Event('beforeprint'));
    expect(rows()).toBe(250);
    window.dispatchEvent(new Event('afterprint'));
    expect(rows()).toBe(100);
    expect(view.querySelector('.pager-status')!.textContent).toContain('page 2 of 3');
  });

  it('leaves a list that is not shown alone', () => {
    const view = createFilesView(document250());
    window.dispatchEvent(new Event('beforeprint'));
    expect(view.querySelectorAll('tbody tr')).toHaveLength(100);
  });
});
