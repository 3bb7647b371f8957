// Which listed pairs the table shows, and in what order: a pure function of
// the pairs and the reader's sort, score filter and search (of the paths and,
// given, the students' names).

import type { Pair } from './document';

export type SortKey = 'rank' | 'similarity' | 'shared' | 'coverage' | 'model_score' | 'a' | 'b';

export interface PairQuery {
  sort: SortKey;
  descending: boolean;
  minSimilarity: number; // pairs below it are left out
  search: string; // case-insensitive part of either path or student's name; blank matches all
}

export const DEFAULT_QUERY: PairQuery = { sort: 'rank', descending: false, minSimilarity: 0, search: '' };

const sharedTokens = (pair: Pair) => Math.max(pair.shared_tokens_a, pair.shared_tokens_b);
const coverage = (pair: Pair) => Math.max(pair.evidence?.coverage_a ?? 0, pair.evidence?.coverage_b ?? 0);

function compare(key: SortKey, x: Pair, y: Pair): number {
  switch (key) {
    case 'rank':
      return x.rank - y.rank;
    case 'similarity':
      return x.similarity - y.similarity;
    case 'shared':
      return sharedTokens(x) - sharedTokens(y);
    case 'coverage':
      return coverage(x) - coverage(y);
    case 'model_score':
      return x.model_score - y.model_score;
    case 'a':
      return x.a < y.a ? -1 : x.a > y.a ? 1 : 0;
    case 'b':
      return x.b < y.b ? -1 : x.b > y.b ? 1 : 0;
  }
}

/** The student's name of a submission, where one is known. */
export type StudentOf = (name: string) => string | null;

/** The pairs that pass the filter and search, sorted; ties keep rank order. */
export function selectPairs(pairs: readonly Pair[], query: PairQuery, studentOf: StudentOf = () => null): Pair[] {
  const needle = query.search.trim().toLowerCase();
  const found = (name: string) =>
    name.toLowerCase().includes(needle) || (studentOf(name)?.toLowerCase().includes(needle) ?? false);
  const chosen = pairs.filter(
    (pair) => pair.similarity >= query.minSimilarity && (needle === '' || found(pair.a) || found(pair.b)),
  );
  const direction = query.descending ? -1 : 1;
  return chosen.sort((x, y) => direction * compare(query.sort, x, y) || x.rank - y.rank);
}

/** The larger of the two shares of the files covered by matching fragments. */
export const pairCoverage = coverage;
