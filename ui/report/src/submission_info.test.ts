import { afterEach, describe, expect, it } from 'vitest';
import type { CompareDocument } from './document';
import { formatPlace } from './notebook_places';
import { pairView } from './pair_view';
import { createPairsView } from './pairs_view';
import { fixtureDocument, listedPair } from './test_fixture';

// The fixture as made without --info: no names, times or labels.
function documentWithoutInfo(): CompareDocument {
  const doc = fixtureDocument();
  doc.info = null;
  doc.submissions = doc.submissions.map((s) => ({ ...s, display_name: null, submitted: null, labels: [] }));
  doc.pairs = doc.pairs.map((pair) => ({ ...pair, first: null }));
  return doc;
}

// The fixture with --info's names, times and labels for alice and bob, and
// three pairs: alice with bob (bob first), alice with dave, bob with erin.
function documentWithInfo(): CompareDocument {
  const doc = documentWithoutInfo();
  const named = {
    'subs/alice.py': { display_name: 'Alice Archer', submitted: '2026-10-04 09:00', labels: ['section A'] },
    'subs/bob.py': { display_name: 'Bob Baker', submitted: '2026-10-04 08:30', labels: ['late'] },
  };
  doc.submissions = doc.submissions.map((s) => ({ ...s, ...(named[s.name as keyof typeof named] ?? {}) }));
  doc.pairs = [
    listedPair({ rank: 1, a: 'subs/alice.py', b: 'subs/bob.py', first: 'b' }),
    listedPair({ rank: 2, a: 'subs/alice.py', b: 'subs/dave.py', first: null }),
    listedPair({ rank: 3, a: 'subs/bob.py', b: 'subs/erin.py', first: null }),
  ];
  return doc;
}

afterEach(() => document.body.replaceChildren());

describe('who handed in what', () => {
  it('names the students beside their paths and says who handed in first', () => {
    const view = createPairsView(documentWithInfo()).element;
    const cells = [...view.querySelectorAll('tbody tr')[0]!.querySelectorAll('td')].map((td) => td.textContent);
    expect(cells).toContain('Alice Archersubs/alice.py');
    expect(cells).toContain('Bob Bakersubs/bob.py');
    expect(cells).toContain('B first');
    expect(view.querySelector('thead')!.textContent).toContain('Handed in');
  });

  it('filters the pairs by a label of either side', () => {
    const view = createPairsView(documentWithInfo()).element;
    document.body.append(view);
    const select = view.querySelector<HTMLSelectElement>('#label-filter')!;
    expect([...select.options].map((option) => option.value)).toEqual(['', 'late', 'section A']);
    const ranks = () => [...view.querySelectorAll('tbody tr')].map((row) => row.querySelector('td')!.textContent);
    expect(ranks()).toEqual(['1', '2', '3']);
    select.value = 'late';
    select.dispatchEvent(new Event('change'));
    expect(ranks()).toEqual(['1', '3']);
  });

  it('shows neither names, times nor labels where --info gave none', () => {
    const view = createPairsView(documentWithoutInfo()).element;
    expect(view.querySelector('#label-filter')).toBeNull();
    expect(view.querySelector('.student')).toBeNull();
    expect(view.querySelector('thead')!.textContent).not.toContain('Handed in');
  });
});

describe('a notebook', () => {
  const cells = [
    { cell: 2, first_line: 1, lines: 3 },
    { cell: 4, first_line: 4, lines: 2 },
  ];

  it('places lines in their cells', () => {
    expect(formatPlace(null, 3, 9)).toBe('lines 3\u20139');
    expect(formatPlace(cells, 2, 3)).toBe('cell 2, lines 2\u20133');
    expect(formatPlace(cells, 5, 5)).toBe('cell 4, line 2');
    expect(formatPlace(cells, 3, 4)).toBe('cell 2, line 3 \u2013 cell 4, line 1');
  });

  it('shows its cells as cells, numbered as the notebook numbers them, and a decoded file as decoded', () => {
    const doc = fixtureDocument();
    const text = 'import math\n\ndef f(x):\n    return x\nprint(f(1))\n';
    doc.sources = { '0': text, '1': text };
    doc.files[0] = { ...doc.files[0]!, cells };
    doc.files[1] = { ...doc.files[1]!, decoded_from: 'windows-1252' };
    const fragment = { start_byte: 13, end_byte: 37, start_line: 3, end_line: 4 };
    const pair = listedPair({
      rank: 1,
      file_a: 0,
      file_b: 1,
      file_pairs: [],
      longest_fragment: { a: fragment, b: fragment, tokens: 9 },
      evidence: {
        fragments: [{ a: fragment, b: fragment, tokens: 9 }],
        coverage_a: 0.5,
        coverage_b: 0.5,
        starter_a: [],
        starter_b: [],
        task_forced_a: [],
        task_forced_b: [],
        units_a: [],
        units_b: [],
        model: null,
      },
    });
    const view = pairView(doc, pair, undefined, undefined);
    const paneA = view.querySelector('.pane-a')!;
    expect([...paneA.querySelectorAll('.cell-head')].map((head) => head.textContent)).toEqual(['cell 2', 'cell 4']);
    expect([...paneA.querySelectorAll('.ln')].map((ln) => ln.textContent)).toEqual(['1', '2', '3', '1', '2']);
    expect(view.querySelector('.pane-b .decoded')!.textContent).toBe(' (decoded from windows-1252)');
    expect(view.textContent).toContain('A cell 2, line 3 \u2013 cell 4, line 1 \u2194 B lines 3\u20134, 9 tokens');
  });
});
