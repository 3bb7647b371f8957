import { describe, expect, it } from 'vitest';
import { histogramView } from './histogram';

const axisLabels = (counts: number[]) =>
  [...histogramView(counts, 0.5).querySelectorAll('svg text.tick')]
    .map((t) => t.textContent)
    .filter((t) => !t.includes('.'));

describe('histogramView', () => {
  it('names the powers of ten on its axis in short form, up to tens of millions of pairs', () => {
    expect(axisLabels([50_000_000, 3, 0, 12])).toEqual(['1', '10', '100', '1K', '10K', '100K', '1M', '10M']);
    expect(axisLabels([7, 0])).toEqual(['1']);
  });

  it('gives exact counts in each bar and in the table', () => {
    const view = histogramView([50_000_000, 1], 0.5);
    expect([...view.querySelectorAll('rect title')].map((t) => t.textContent)).toEqual([
      '0.00\u20130.50: 50,000,000 pairs',
      '0.50\u20131.00: 1 pair',
    ]);
    expect([...view.querySelectorAll('tbody td:last-child')].map((td) => td.textContent)).toEqual(['50,000,000', '1']);
  });
});
