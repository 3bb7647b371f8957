// The similarity of every pair as an SVG bar chart, the threshold
// drawn across it. Heights are on a logarithmic scale: a class has few
// similar pairs and very many dissimilar ones, and both must stay visible.

import { countOf, formatCount, formatScore } from './format';
import { h, s } from './dom';

const WIDTH = 760;
const HEIGHT = 260;
const LEFT = 72;
const RIGHT = 12;
const TOP = 16;
const BOTTOM = 44;

// The axis names powers of ten in short form ("10M"), so that the labels of
// 50 million pairs fit beside it; bars and the table give exact counts.
const SHORT = new Intl.NumberFormat('en-US', { notation: 'compact' });

/** The chart and, for readers who do not see it, the counts as a table. */
export function histogramView(counts: readonly number[], threshold: number): HTMLElement {
  const bins = counts.length;
  const plotWidth = WIDTH - LEFT - RIGHT;
  const plotHeight = HEIGHT - TOP - BOTTOM;
  const top = Math.max(1, ...counts);
  const heightOf = (count: number) => (count === 0 ? 0 : (Math.log10(count + 1) / Math.log10(top + 1)) * plotHeight);
  const xOf = (score: number) => LEFT + score * plotWidth;
  const total = counts.reduce((sum, count) => sum + count, 0);

  const bars = counts.map((count, i) => {
    const low = i / bins;
    const high = (i + 1) / bins;
    const height = heightOf(count);
    const above = low >= threshold;
    return s(
      'rect',
      {
        x: (xOf(low) + 0.5).toFixed(1),
        y: (TOP + plotHeight - height).toFixed(1),
        width: Math.max(0, plotWidth / bins - 1).toFixed(1),
        height: height.toFixed(1),
        class: above ? 'bar bar-above' : 'bar',
      },
      s('title', {}, `${low.toFixed(2)}\u2013${high.toFixed(2)}: ${countOf(count, 'pair')}`),
    );
  });

  const ticks = [];
  for (let t = 0; t <= 10; t++) {
    const x = xOf(t / 10).toFixed(1);
    ticks.push(s('line', { x1: x, x2: x, y1: TOP + plotHeight, y2: TOP + plotHeight + 5, class: 'axis' }));
    ticks.push(s('text', { x, y: TOP + plotHeight + 18, 'text-anchor': 'middle', class: 'tick' }, (t / 10).toFixed(1)));
  }
  const yTicks = [];
  for (let power = 1; power <= top; power *= 10) {
    const y = (TOP + plotHeight - heightOf(power)).toFixed(1);
    yTicks.push(s('line', { x1: LEFT - 5, x2: LEFT, y1: y, y2: y, class: 'axis' }));
    yTicks.push(
      s(
        'text',
        { x: LEFT - 8, y, 'text-anchor': 'end', 'dominant-baseline': 'middle', class: 'tick' },
        SHORT.format(power),
      ),
    );
  }
  const thresholdX = xOf(threshold).toFixed(1);
  const svg = s(
    'svg',
    {
      viewBox: `0 0 ${WIDTH} ${HEIGHT}`,
      role: 'img',
      'aria-labelledby': 'histogram-title',
      class: 'histogram',
    },
    s(
      'title',
      { id: 'histogram-title' },
      `Similarity of all ${formatCount(total)} pairs in ${bins} bins; threshold ${formatScore(threshold)}.`,
    ),
    ...bars,
    s('line', { x1: LEFT, x2: LEFT + plotWidth, y1: TOP + plotHeight, y2: TOP + plotHeight, class: 'axis' }),
    s('line', { x1: LEFT, x2: LEFT, y1: TOP, y2: TOP + plotHeight, class: 'axis' }),
    ...ticks,
    ...yTicks,
    s('line', { x1: thresholdX, x2: thresholdX, y1: TOP - 4, y2: TOP + plotHeight, class: 'threshold' }),
    s(
      'text',
      { x: Number(thresholdX) + 4, y: TOP + 8, class: 'threshold-label' },
      `threshold ${formatScore(threshold)}`,
    ),
    s('text', { x: LEFT + plotWidth / 2, y: HEIGHT - 6, 'text-anchor': 'middle', class: 'axis-label' }, 'similarity'),
    s(
      'text',
      {
        x: 12,
        y: TOP + plotHeight / 2,
        'text-anchor': 'middle',
        class: 'axis-label',
        transform: `rotate(-90 12 ${TOP + plotHeight / 2})`,
      },
      'pairs (log scale)',
    ),
  );

  const rows = counts.map((count, i) =>
    h(
      'tr',
      {},
      h('td', {}, `${(i / bins).toFixed(2)}\u2013${((i + 1) / bins).toFixed(2)}`),
      h('td', {}, formatCount(count)),
    ),
  );
  return h(
    'figure',
    { class: 'histogram-figure' },
    svg,
    h(
      'figcaption',
      {},
      `Similarity of all ${formatCount(total)} pairs; red bars are bins wholly at or above the threshold.`,
    ),
    h(
      'details',
      { class: 'histogram-table' },
      h('summary', {}, 'Counts as a table'),
      h(
        'table',
        {},
        h('thead', {}, h('tr', {}, h('th', { scope: 'col' }, 'Similarity'), h('th', { scope: 'col' }, 'Pairs'))),
        h('tbody', {}, ...rows),
      ),
    ),
  );
}
