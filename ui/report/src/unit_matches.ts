// The model over the whole of both files: each file cut into units (its
// functions, classes, methods and the statements between them), each unit
// given with the unit of the other file the model scores highest against it,
// that score, and the model's terms of the match. Choosing a unit marks it
// and its match in the sources. The units take no part in the similarity.

import type { Cell, CodeUnit, Evidence } from './document';
import { h } from './dom';
import { formatScore, formatSigned } from './format';
import { other, SIDE_NAME, SIDES, type Side } from './pair_sides';
import type { SideCells } from './fragment_links';
import { formatPlace } from './notebook_places';
import type { Pane } from './source_pane';

export interface UnitMatches {
  element: HTMLElement;
}

/** "function load_marks, lines 10–18"; "statements, line 1" for a module's. */
export function unitText(unit: CodeUnit, cells: readonly Cell[] | null): string {
  const name = unit.name === '' ? unit.kind : `${unit.kind} ${unit.name}`;
  const piece = unit.piece === 0 ? '' : ` (piece ${unit.piece})`;
  return `${name}${piece}, ${formatPlace(cells, unit.span.start_line, unit.span.end_line)}`;
}

/** The model's 32 terms of a match, largest first, folded. */
function termsOf(unit: CodeUnit): HTMLElement | null {
  if (unit.model === null) return null;
  const { bias, logit, terms } = unit.model;
  const order = terms
    .map((_, filter) => filter)
    .sort((x, y) => Math.abs(terms[y] ?? 0) - Math.abs(terms[x] ?? 0) || x - y);
  return h(
    'details',
    { class: 'unit-terms' },
    h('summary', {}, 'terms'),
    h(
      'p',
      {},
      `Bias ${formatSigned(bias, 5)} + the terms = logit ${formatSigned(logit, 5)}; largest first: ` +
        order.map((filter) => `filter ${filter} ${formatSigned(terms[filter] ?? 0, 5)}`).join(', '),
    ),
  );
}

function unitTable(
  side: Side,
  units: CodeUnit[],
  others: CodeUnit[],
  cells: SideCells,
  choose: (side: Side, index: number) => void,
): { table: HTMLElement; buttons: HTMLButtonElement[] } {
  const buttons: HTMLButtonElement[] = [];
  const rows = units.map((unit, index) => {
    const match = others[unit.match];
    const button = h('button', { type: 'button', class: 'link', 'aria-pressed': 'false' }, unitText(unit, cells[side]));
    button.addEventListener('click', () => choose(side, index));
    buttons.push(button);
    return h(
      'tr',
      {},
      h('td', {}, button),
      h('td', {}, match ? unitText(match, cells[other(side)]) : '\u2014'),
      h('td', { class: 'number' }, formatScore(unit.model_score)),
      h('td', {}, termsOf(unit)),
    );
  });
  const table = h(
    'table',
    { class: 'plain units' },
    h('caption', {}, `The units of ${SIDE_NAME[side]}, each with its best match in ${SIDE_NAME[other(side)]}`),
    h(
      'thead',
      {},
      h(
        'tr',
        {},
        h('th', { scope: 'col' }, `Unit of ${SIDE_NAME[side]}`),
        h('th', { scope: 'col' }, `Best match in ${SIDE_NAME[other(side)]}`),
        h('th', { scope: 'col', class: 'number' }, 'Model score'),
        h('th', { scope: 'col' }, 'The model\u2019s account'),
      ),
    ),
    h('tbody', {}, ...rows),
  );
  return { table, buttons };
}

export function unitMatches(
  evidence: Evidence,
  panes: Record<Side, Pane>,
  cells: SideCells,
  status: HTMLElement,
): UnitMatches {
  const units = { a: evidence.units_a, b: evidence.units_b };
  const pressed: Record<Side, HTMLButtonElement[]> = { a: [], b: [] };
  function choose(side: Side, index: number): void {
    const unit = units[side][index];
    if (!unit) return;
    const match = units[other(side)][unit.match];
    panes[side].mark(unit.span, 'unit-active')?.scrollIntoView({ block: 'center' });
    panes[other(side)].mark(match?.span ?? null, 'unit-active')?.scrollIntoView({ block: 'center' });
    for (const s of SIDES)
      pressed[s].forEach((button, i) => button.setAttribute('aria-pressed', String(s === side && i === index)));
    status.textContent =
      `${SIDE_NAME[side]} ${unitText(unit, cells[side])} \u2194 ` +
      `${SIDE_NAME[other(side)]} ${match ? unitText(match, cells[other(side)]) : 'no unit'}: model score ${formatScore(unit.model_score)}.`;
  }
  const tables = SIDES.map((side) => {
    const { table, buttons } = unitTable(side, units[side], units[other(side)], cells, choose);
    pressed[side] = buttons;
    return table;
  });
  const element = h(
    'section',
    { class: 'units-section', 'aria-labelledby': 'units-title' },
    h('h3', { id: 'units-title' }, 'Matched units'),
    h(
      'p',
      { class: 'note' },
      'The model over the whole of both files: each is cut into units (functions, classes, methods and the ' +
        'statements between them) that the model scores alone, and each unit is given with the unit of the other ' +
        'file it scores highest against it. Choose one to mark it and its match. Unit matches take no part in the similarity.',
    ),
    ...(units.a.length + units.b.length > 0 ? tables : [h('p', {}, 'No unit in this document.')]),
  );
  return { element };
}
