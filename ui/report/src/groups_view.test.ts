import { describe, expect, it } from 'vitest';
import type { CompareDocument, Pair } from './document';
import { groupsView } from './groups_view';
import { fixtureDocument, listedPair } from './test_fixture';

const pair = (rank: number, a: string, b: string, similarity: number): Pair =>
  listedPair({ rank, a, b, similarity, class: similarity >= 0.5 ? 'Similar' : 'Not similar' });

// A group of 60 submissions joined by 59 pairs, of which 25 are listed, and
// a group of two joined by one listed pair.
function document(): CompareDocument {
  const big = Array.from({ length: 60 }, (_, i) => `subs/s${String(i).padStart(2, '0')}.py`);
  const pairs = big.slice(1, 26).map((b, i) => pair(i + 1, big[0]!, b, 0.99 - i / 100));
  pairs.push(pair(26, 'subs/x.py', 'subs/y.py', 0.6), pair(27, 'subs/x.py', 'subs/s01.py', 0.2));
  const doc = fixtureDocument();
  doc.summary.threshold = 0.5;
  doc.pairs = pairs;
  doc.groups = [
    { submissions: big, pairs: 59, max_similarity: 0.99 },
    { submissions: ['subs/x.py', 'subs/y.py'], pairs: 1, max_similarity: 0.6 },
  ];
  return doc;
}

describe('groupsView', () => {
  it('folds long lists of members and pairs, and counts what was not listed', () => {
    const [big, small] = [...groupsView(document(), () => {}).querySelectorAll('section.group')];
    expect(big!.querySelector('h3')!.textContent).toBe(
      'Group 1: 60 submissions, 59 pairs at or above the threshold, highest similarity 0.9900',
    );
    expect(big!.querySelector('details > summary')!.textContent).toBe('Its 60 submissions');
    expect(big!.querySelectorAll('details .members li')).toHaveLength(60);
    const [shown, folded] = [...big!.querySelectorAll('ol.group-pairs')];
    expect(shown!.querySelectorAll('li')).toHaveLength(20);
    expect(folded!.closest('details')!.querySelector('summary')!.textContent).toBe(
      'The other 5 listed pairs of this group',
    );
    expect(folded!.getAttribute('start')).toBe('21');
    expect(big!.querySelector('.note')!.textContent).toBe('34 more joining pairs were not listed in this report.');

    expect(small!.querySelector('h3')!.textContent).toBe(
      'Group 2: 2 submissions, 1 pair at or above the threshold, highest similarity 0.6000',
    );
    expect(small!.querySelector('details')).toBeNull();
    expect([...small!.querySelectorAll('ol.group-pairs a')].map((a) => a.getAttribute('href'))).toEqual(['#pair-26']);
    expect(small!.querySelector('.note')).toBeNull();
  });

  it('leads from a member to its pairs', () => {
    const shown: string[] = [];
    const view = groupsView(document(), (submission) => shown.push(submission));
    view.querySelector<HTMLButtonElement>('section.group:nth-of-type(2) .members button')!.click();
    expect(shown).toEqual(['subs/x.py']);
  });
});
