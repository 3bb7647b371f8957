import { describe, expect, it } from 'vitest';
import type { Pair } from './document';
import { DEFAULT_QUERY, selectPairs } from './pair_query';
import { fixtureDocument, listedPair } from './test_fixture';

const evidence = fixtureDocument().pairs[0]!.evidence!;
const pair = (rank: number, a: string, b: string, similarity: number, coverage: number, model: number): Pair =>
  listedPair({
    rank,
    a,
    b,
    similarity,
    shared_tokens_a: Math.round(coverage * 100),
    shared_tokens_b: 10,
    model_score: model,
    evidence: { ...evidence, coverage_a: coverage, coverage_b: 0 },
  });
const pairs = [
  pair(1, 'subs/Alice.py', 'subs/bob.py', 0.9, 0.2, 0.3),
  pair(2, 'subs/carol.py', 'subs/dan.py', 0.7, 0.9, 0.99),
  pair(3, 'subs/alice2.py', 'subs/erin.py', 0.7, 0.5, 0.1),
  pair(4, 'subs/bob.py', 'subs/erin.py', 0.1, 0.0, 0.5),
];
// Students' names, as --info gives them.
const students: Record<string, string> = { 'subs/Alice.py': 'Alice Martin', 'subs/erin.py': 'Erin Schulz' };
const ranks = (query: Partial<typeof DEFAULT_QUERY>) =>
  selectPairs(pairs, { ...DEFAULT_QUERY, ...query }, (name) => students[name] ?? null).map((p) => p.rank);

describe('selectPairs', () => {
  it.each([
    [{}, [1, 2, 3, 4]],
    [{ sort: 'similarity', descending: false }, [4, 2, 3, 1]],
    [{ sort: 'similarity', descending: true }, [1, 2, 3, 4]],
    [{ sort: 'coverage', descending: true }, [2, 3, 1, 4]],
    [{ sort: 'shared', descending: true }, [2, 3, 1, 4]],
    [{ sort: 'model_score', descending: true }, [2, 4, 1, 3]],
    [{ sort: 'b', descending: true }, [3, 4, 2, 1]],
    [{ minSimilarity: 0.7 }, [1, 2, 3]],
    [{ search: 'ALICE' }, [1, 3]],
    [{ search: '  erin ', sort: 'a' }, [3, 4]],
    [{ search: 'nobody' }, []],
    [{ search: 'schulz' }, [3, 4]],
    [{ search: 'MARTIN', sort: 'similarity' }, [1]],
  ] as const)('%j gives ranks %j', (query, expected) => {
    expect(ranks(query)).toEqual(expected);
  });

  it('leaves the listed pairs as they were', () => {
    ranks({ sort: 'similarity' });
    expect(pairs.map((p) => p.rank)).toEqual([1, 2, 3, 4]);
  });
});
