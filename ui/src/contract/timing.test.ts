import { describe, expect, it } from 'vitest';
import { timingSegments } from './timing';

describe('timingSegments', () => {
  it('gives the three stages and the residual in order with their colours', () => {
    expect(timingSegments({ validate: 1, represent: 2, infer: 3, total: 10 })).toEqual([
      { name: 'Source validation', value: 1, color: 'var(--graphite)' },
      { name: 'Representation', value: 2, color: 'var(--brand-accent)' },
      { name: 'Native inference', value: 3, color: 'var(--brand-hover)' },
      { name: 'Other measured time', value: 4, color: 'var(--border)' },
    ]);
  });

  it('has a zero residual when the stages fill the total, even near 2^53', () => {
    const max = 2 ** 53 - 1;
    const segments = timingSegments({ validate: max - 3, represent: 1, infer: 2, total: max });
    expect(segments.map((segment) => segment.value)).toEqual([max - 3, 1, 2, 0]);
  });
});
