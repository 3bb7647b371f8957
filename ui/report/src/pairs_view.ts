// The ranked pairs as a table: sortable by its headers, filtered by a lowest
// similarity and by label, searched by path and student's name, one page at a time. Each row opens its pair view.

import type { CompareDocument, Pair } from './document';
import { h, replaceChildren } from './dom';
import { countOf, formatCount, formatPercent, formatScore } from './format';
import { pageOf, pagerView, renderWholeForPrint, wholePage } from './pager';
import { DEFAULT_QUERY, type PairQuery, type SortKey, selectPairs } from './pair_query';
import { displayName, firstText, pairHasLabel, type SubmissionInfo, submissionInfo } from './submission_info';

interface Column {
  key: SortKey;
  label: string;
  numeric: boolean;
}

const COLUMNS: Column[] = [
  { key: 'rank', label: 'Rank', numeric: true },
  { key: 'similarity', label: 'Similarity', numeric: true },
  { key: 'shared', label: 'Shared tokens A / B', numeric: true },
  { key: 'coverage', label: 'Matched share A / B', numeric: true },
  { key: 'model_score', label: 'Model score', numeric: true },
  { key: 'a', label: 'Submission A', numeric: false },
  { key: 'b', label: 'Submission B', numeric: false },
];

export interface PairsView {
  element: HTMLElement;
  /** Shows the pairs with `search` as the path search, e.g. from a group. */
  searchFor(search: string): void;
}

/** A submission's cell: the student's name, where --info gives one, above its path. */
function submissionCell(info: SubmissionInfo, name: string): HTMLTableCellElement {
  const student = displayName(info, name);
  return h('td', { class: 'path' }, student ? h('span', { class: 'student' }, student) : null, name);
}

function row(pair: Pair, threshold: number, info: SubmissionInfo): HTMLTableRowElement {
  const evidence = pair.evidence;
  const link = h(
    'a',
    { href: `#pair-${pair.rank}`, 'aria-label': `Open pair ${pair.rank}: ${pair.a} and ${pair.b}` },
    'Open',
  );
  return h(
    'tr',
    { class: pair.similarity >= threshold ? 'above' : undefined },
    h('td', { class: 'number' }, String(pair.rank)),
    h('td', { class: 'number' }, formatScore(pair.similarity), ' ', h('span', { class: 'class-label' }, pair.class)),
    h('td', { class: 'number' }, `${formatCount(pair.shared_tokens_a)} / ${formatCount(pair.shared_tokens_b)}`),
    h(
      'td',
      { class: 'number' },
      evidence ? `${formatPercent(evidence.coverage_a)} / ${formatPercent(evidence.coverage_b)}` : '\u2014',
    ),
    h('td', { class: 'number' }, formatScore(pair.model_score)),
    submissionCell(info, pair.a),
    submissionCell(info, pair.b),
    info.timed ? h('td', {}, firstText(pair)) : null,
    h('td', {}, link),
  );
}

export function createPairsView(doc: CompareDocument): PairsView {
  let query: PairQuery = { ...DEFAULT_QUERY };
  let pageIndex = 0;
  const threshold = doc.summary.threshold;
  const info = submissionInfo(doc);
  let label = '';

  const minSimilarity = h('input', {
    id: 'min-similarity',
    type: 'number',
    min: 0,
    max: 1,
    step: 0.01,
    value: '0',
    inputmode: 'decimal',
  });
  const search = h('input', { id: 'path-search', type: 'search', placeholder: 'part of a path', autocomplete: 'off' });
  const head = h('thead', {});
  const body = h('tbody', {});
  const pagerTop = h('div', {});
  const pagerBottom = h('div', {});
  const table = h('table', { class: 'pairs' }, h('caption', { class: 'visually-hidden' }, 'Ranked pairs'), head, body);

  function headerCell(column: Column): HTMLTableCellElement {
    const active = query.sort === column.key;
    const button = h(
      'button',
      { type: 'button', class: 'sort' },
      column.label,
      h(
        'span',
        { 'aria-hidden': 'true', class: 'sort-mark' },
        active ? (query.descending ? ' \u25bc' : ' \u25b2') : '',
      ),
    );
    button.addEventListener('click', () => {
      const descending = active ? !query.descending : column.numeric && column.key !== 'rank';
      update({ ...query, sort: column.key, descending }, 0);
      head.querySelector<HTMLButtonElement>(`[data-key="${column.key}"] button`)?.focus();
    });
    return h(
      'th',
      {
        scope: 'col',
        'data-key': column.key,
        class: column.numeric ? 'number' : undefined,
        'aria-sort': active ? (query.descending ? 'descending' : 'ascending') : 'none',
      },
      button,
    );
  }

  function render(whole = false): void {
    const rows = selectPairs(doc.pairs, query, (name) => displayName(info, name)).filter((pair) =>
      pairHasLabel(info, pair, label),
    );
    const page = whole ? wholePage(rows.length) : pageOf(rows.length, pageIndex);
    if (!whole) pageIndex = page.index;
    replaceChildren(
      head,
      h(
        'tr',
        {},
        ...COLUMNS.map(headerCell),
        info.timed ? h('th', { scope: 'col' }, 'Handed in') : null,
        h('th', { scope: 'col' }, h('span', { class: 'visually-hidden' }, 'Pair view')),
      ),
    );
    replaceChildren(body, ...rows.slice(page.first, page.end).map((pair) => row(pair, threshold, info)));
    const go = (index: number) => update(query, index);
    replaceChildren(pagerTop, pagerView(page, rows.length, 'pairs', go));
    replaceChildren(pagerBottom, pagerView(page, rows.length, 'pairs', go));
  }

  function update(next: PairQuery, index: number): void {
    query = next;
    pageIndex = index;
    render();
  }

  minSimilarity.addEventListener('input', () => {
    const value = Number(minSimilarity.value);
    if (minSimilarity.value.trim() === '' || Number.isFinite(value))
      update({ ...query, minSimilarity: minSimilarity.value.trim() === '' ? 0 : value }, 0);
  });
  search.addEventListener('input', () => update({ ...query, search: search.value }, 0));
  // The labels --info gives, when it gives any: a pair shows when either side carries the one chosen.
  const labelFilter =
    info.labels.length === 0
      ? null
      : h(
          'select',
          { id: 'label-filter' },
          h('option', { value: '' }, 'every label'),
          ...info.labels.map((name) => h('option', { value: name }, name)),
        );
  labelFilter?.addEventListener('change', () => {
    label = labelFilter.value;
    update(query, 0);
  });

  const thresholdButton = h('button', { type: 'button' }, `At or above the threshold (${formatScore(threshold)})`);
  thresholdButton.addEventListener('click', () => {
    minSimilarity.value = String(threshold);
    update({ ...query, minSimilarity: threshold }, 0);
  });

  render();
  const element = h(
    'section',
    { class: 'view', 'aria-labelledby': 'view-title' },
    h('h2', { id: 'view-title', tabindex: -1 }, 'Pairs'),
    h(
      'p',
      {},
      (doc.pairs.length === 0
        ? `None of the ${countOf(doc.summary.pairs, 'pair')} is listed: the listing rule of this report (see the overview) chose none. `
        : `The ${countOf(doc.pairs.length, 'listed pair')} of ${formatCount(doc.summary.pairs_sharing_code)} sharing code ` +
          `(of ${formatCount(doc.summary.pairs)}), ranked by similarity. `) +
        'Shared tokens: those of each file inside matching fragments; matched share: their part of the file, ' +
        'starter code and code forced by the task left out. Model score: the model\u2019s whole-file score, ' +
        'beside the verdict and taking no part in it.',
    ),
    h(
      'div',
      { class: 'controls' },
      h('label', { for: 'min-similarity' }, 'Lowest similarity'),
      minSimilarity,
      thresholdButton,
      h('label', { for: 'path-search' }, doc.info !== null ? 'Search paths and names' : 'Search paths'),
      search,
      labelFilter ? h('label', { for: 'label-filter' }, 'Label') : null,
      labelFilter,
    ),
    pagerTop,
    table,
    pagerBottom,
  );
  renderWholeForPrint(element, render);
  return {
    element,
    searchFor(text: string) {
      search.value = text;
      minSimilarity.value = '0';
      update({ ...DEFAULT_QUERY, search: text }, 0);
    },
  };
}
