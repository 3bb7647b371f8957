// The model's own account of a pair: for each of its filters the window of
// each file where the filter peaked and the filter's exact term of the
// logit, in a table that can be ordered by the terms' size. Choosing a
// filter marks its windows in both sources.

import type { ModelAccount as Account, Term } from './document';
import { h } from './dom';
import { windowText } from './filter_windows';
import { formatSigned } from './format';
import { SIDES, type Side } from './pair_sides';
import type { SideCells } from './fragment_links';
import type { Pane } from './source_pane';

export interface ModelAccount {
  element: HTMLElement;
  /** Marks the windows of the filter of term `index` in both sources. */
  choose(index: number): void;
}

function termBar(term: number, largest: number): HTMLElement {
  const bar = h('span', { class: `term-bar ${term >= 0 ? 'term-up' : 'term-down'}`, 'aria-hidden': 'true' });
  bar.style.width = `${largest === 0 ? 0 : (Math.abs(term) / largest) * 100}%`;
  return h('span', { class: 'term-track' }, bar);
}

const COLUMNS = [
  'Filter',
  'Weight',
  'A value',
  'B value',
  'Term',
  'Window in A (line:column)',
  'Window in B (line:column)',
];
const NUMERIC_COLUMNS = new Set(['Weight', 'A value', 'B value', 'Term']);

/** The terms' rows in the table's body, in their order or largest first, by a toggle. */
function orderToggle(terms: Term[], rows: HTMLElement[], body: HTMLElement): HTMLElement {
  const toggle = h('button', { type: 'button', 'aria-pressed': 'false' }, 'Largest terms first');
  toggle.addEventListener('click', () => {
    const bySize = toggle.getAttribute('aria-pressed') !== 'true';
    toggle.setAttribute('aria-pressed', String(bySize));
    const indices = terms.map((_, i) => i);
    if (bySize) indices.sort((x, y) => Math.abs(terms[y]?.term ?? 0) - Math.abs(terms[x]?.term ?? 0) || x - y);
    body.replaceChildren(...indices.flatMap((i) => rows[i] ?? []));
  });
  return toggle;
}

export function modelAccount(
  account: Account,
  panes: Record<Side, Pane>,
  cells: SideCells,
  status: HTMLElement,
): ModelAccount {
  const { bias, logit, terms } = account;
  const largest = Math.max(0, ...terms.map((term) => Math.abs(term.term)));
  const buttons = terms.map((term, index) => {
    const button = h(
      'button',
      { type: 'button', 'aria-pressed': 'false', 'aria-label': `Show the windows of filter ${term.filter}` },
      `Filter ${term.filter}`,
    );
    button.addEventListener('click', () => choose(index));
    return button;
  });

  function choose(index: number): void {
    const term = terms[index];
    if (!term) return;
    for (const side of SIDES) panes[side].mark(term[side], 'win-active')?.scrollIntoView({ block: 'center' });
    buttons.forEach((button, i) => button.setAttribute('aria-pressed', String(i === index)));
    status.textContent = `Filter ${term.filter}: term ${formatSigned(term.term)}; A window ${windowText(term.a, cells.a)}, B window ${windowText(term.b, cells.b)}.`;
  }

  const rows = terms.map((term, index) =>
    h(
      'tr',
      {},
      h('td', {}, buttons[index]),
      h('td', { class: 'number' }, formatSigned(term.weight)),
      h('td', { class: 'number' }, term.a_value.toFixed(4)),
      h('td', { class: 'number' }, term.b_value.toFixed(4)),
      h('td', { class: 'number term' }, formatSigned(term.term, 5), termBar(term.term, largest)),
      h('td', {}, windowText(term.a, cells.a)),
      h('td', {}, windowText(term.b, cells.b)),
    ),
  );
  const body = h('tbody', {}, ...rows);
  const termSum = terms.reduce((sum, term) => sum + term.term, 0);

  const element = h(
    'section',
    { class: 'model', 'aria-labelledby': 'model-title' },
    h('h3', { id: 'model-title' }, 'What the model compared'),
    h(
      'p',
      { class: 'note' },
      'The network encodes each file into 32 values, one per filter: the highest response of that filter over ' +
        'any window of consecutive tokens. For each filter this table gives the window of A and of B where that maximum was ' +
        'reached and its exact term of the logit, weight \u00d7 |A value \u2212 B value|. The bias plus the 32 terms is the logit, ' +
        'and the score is its sigmoid: this is an exact account of what the network computed for this pair.',
    ),
    h(
      'p',
      { class: 'note caution' },
      'It is not an explanation of why the files are alike, and neither it nor the matching fragments ' +
        'is proof of copying: they are evidence for a person to weigh.',
    ),
    h('p', {}, orderToggle(terms, rows, body)),
    h(
      'table',
      { class: 'plain terms' },
      h(
        'caption',
        {},
        `Bias ${formatSigned(bias, 5)} + sum of terms ${formatSigned(termSum, 5)} = logit ${formatSigned(logit, 5)}`,
      ),
      h(
        'thead',
        {},
        h(
          'tr',
          {},
          ...COLUMNS.map((label) =>
            h('th', { scope: 'col', class: NUMERIC_COLUMNS.has(label) ? 'number' : undefined }, label),
          ),
        ),
      ),
      body,
    ),
  );
  return { element, choose };
}
