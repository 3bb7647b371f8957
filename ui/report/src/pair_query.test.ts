import { describe, expect, it } from 'vitest';
import type { Pair } from './document';
import { DEFAULT_QUERY, selectPairs } from './pair_query';

const pair = (rank: number, a: string, b: string, score: number, coverage: number): Pair => ({
  rank,
  a,
  b,
  score,
  logit: 0,
  class: '',
  margin: score - 0.5,
  file_a: 0,
  file_b: 1,
  file_pairs: [],
  evidence: {
    fragments: [],
    coverage_a: coverage,
    coverage_b: 0,
    starter_a: [],
    starter_b: [],
    model: { bias: 0, logit: 0, terms: [] },
  },
});
const pairs = [
  pair(1, 'subs/Alice.py', 'subs/bob.py', 0.9, 0.2),
  pair(2, 'subs/carol.py', 'subs/dan.py', 0.7, 0.9),
  pair(3, 'subs/alice2.py', 'subs/erin.py', 0.7, 0.5),
  pair(4, 'subs/bob.py', 'subs/erin.py', 0.1, 0.0),
];
const ranks = (query: Partial<typeof DEFAULT_QUERY>) =>
  selectPairs(pairs, { ...DEFAULT_QUERY, ...query }).map((p) => p.rank);

describe('selectPairs', () => {
  it.each([
    [{}, [1, 2, 3, 4]],
    [{ sort: 'score', descending: false }, [4, 2, 3, 1]],
    [{ sort: 'score', descending: true }, [1, 2, 3, 4]],
    [{ sort: 'coverage', descending: true }, [2, 3, 1, 4]],
    [{ sort: 'b', descending: true }, [3, 4, 2, 1]],
    [{ minScore: 0.7 }, [1, 2, 3]],
    [{ search: 'ALICE' }, [1, 3]],
    [{ search: '  erin ', sort: 'a' }, [3, 4]],
    [{ search: 'nobody' }, []],
  ] as const)('%j gives ranks %j', (query, expected) => {
    expect(ranks(query)).toEqual(expected);
  });

  it('leaves the listed pairs as they were', () => {
    ranks({ sort: 'score' });
    expect(pairs.map((p) => p.rank)).toEqual([1, 2, 3, 4]);
  });
});
