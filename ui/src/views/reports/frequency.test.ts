import { describe, expect, it } from 'vitest';
import { frequencyProfile, frequencyRowLabel } from './frequency';

describe('frequencyProfile', () => {
  it('orders by combined count, then by id, never counts padding, and scales by the largest side', () => {
    const first = [5, 5, 5, 3, 0, 0, 2];
    const second = [2, 2, 3, 7, 0, 127];
    expect(frequencyProfile(first, second)).toEqual({
      rows: [
        { id: 2, countA: 1, countB: 2 },
        { id: 5, countA: 3, countB: 0 },
        { id: 3, countA: 1, countB: 1 },
        { id: 7, countA: 0, countB: 1 },
        { id: 127, countA: 0, countB: 1 },
      ],
      scale: 3,
    });
  });

  it('has no rows and a scale of 1 for padding only', () => {
    expect(frequencyProfile([0, 0], [0])).toEqual({ rows: [], scale: 1 });
  });

  it('labels ids with three digits and marks the unknown token', () => {
    expect([1, 7, 42, 127].map(frequencyRowLabel)).toEqual(['ID 001 / UNK', 'ID 007', 'ID 042', 'ID 127']);
  });
});
