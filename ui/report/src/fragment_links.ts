// The matching fragments of a pair: listed with their lines on both sides,
// and linked across the panes. Choosing one (in the list or in either
// source) marks it on both sides and brings the other side's match into
// view, focused, so Enter leads back again.

import type { Cell, Evidence, Fragment } from './document';
import { h } from './dom';
import { formatPlace } from './notebook_places';
import { fragmentColour, other, SIDE_NAME, SIDES, type Side } from './pair_sides';
import type { Pane } from './source_pane';

/** A notebook's cells on either side (null for a script), to place its lines in. */
export type SideCells = Record<Side, readonly Cell[] | null>;
const SCRIPTS: SideCells = { a: null, b: null };

/** "A lines 3–9 ↔ B lines 12–18, 40 tokens" (a notebook's lines in their cells). */
export function fragmentText(fragment: Fragment, cells: SideCells = SCRIPTS): string {
  const a = formatPlace(cells.a, fragment.a.start_line, fragment.a.end_line);
  const b = formatPlace(cells.b, fragment.b.start_line, fragment.b.end_line);
  return `A ${a} \u2194 B ${b}, ${fragment.tokens} tokens`;
}

/** The label of fragment `index` where it starts in the source of `side`. */
export function fragmentLabel(evidence: Evidence, index: number, side: Side, cells: SideCells = SCRIPTS): string {
  const fragment = evidence.fragments[index];
  const text = fragment ? fragmentText(fragment, cells) : '';
  return `Fragment ${index + 1} (${text}): go to its match in ${SIDE_NAME[other(side)]}`;
}

export interface FragmentLinks {
  /** The fragments' section: what they are, and the list of them. */
  element: HTMLElement;
  /** Chooses fragment `index`, from the source of `from`, or from the list (null). */
  choose(index: number, from: Side | null): void;
}

function clearChosen(pane: Pane): void {
  for (const line of pane.element.querySelectorAll('.line.in-active')) line.classList.remove('in-active');
}

function markChosen(pane: Pane, index: number): void {
  for (const segment of pane.segments) {
    const inside = segment.fragment === index;
    segment.element.classList.toggle('active', inside);
    if (inside) segment.element.closest('.line')?.classList.add('in-active');
  }
}

export function fragmentLinks(
  evidence: Evidence,
  panes: Record<Side, Pane>,
  status: HTMLElement,
  leftOut: { starter: boolean; taskForced: boolean },
  cells: SideCells = SCRIPTS,
): FragmentLinks {
  const buttons = evidence.fragments.map((fragment, index) => {
    const button = h(
      'button',
      { type: 'button', 'aria-pressed': 'false' },
      h('span', { class: `swatch frag ${fragmentColour(index)}`, 'aria-hidden': 'true' }),
      fragmentText(fragment, cells),
    );
    button.addEventListener('click', () => choose(index, null));
    return button;
  });

  function choose(index: number, from: Side | null): void {
    const fragment = evidence.fragments[index];
    if (!fragment) return;
    for (const side of SIDES) {
      panes[side].complete();
      clearChosen(panes[side]);
      markChosen(panes[side], index);
    }
    status.textContent = `Fragment ${index + 1}: ${fragmentText(fragment)}.`;
    for (const side of from === null ? SIDES : [other(from)]) {
      const target = panes[side].fragmentStarts.get(index);
      target?.scrollIntoView({ block: 'center' });
      if (from !== null) target?.focus({ preventScroll: true });
    }
    buttons.forEach((button, i) => button.setAttribute('aria-pressed', String(i === index)));
  }

  const element = h(
    'section',
    { class: 'fragments', 'aria-labelledby': 'fragments-title' },
    h('h3', { id: 'fragments-title' }, 'Matching fragments'),
    h(
      'p',
      { class: 'note' },
      'Stretches of tokens that occur in both files once names, numbers and layout are set aside. ' +
        'Choose one here, or in either source, to bring its match into view.' +
        (leftOut.starter ? ' Starter code (grey) also occurs in a base file: it is not counted as matching.' : '') +
        (leftOut.taskForced
          ? ' Code forced by the task (its own colour) occurs in many of the submissions: it is not counted either.'
          : '') +
        (leftOut.starter || leftOut.taskForced
          ? ' The model\u2019s score is computed on the whole files and is left as it is.'
          : ''),
    ),
    buttons.length > 0
      ? h('ol', { class: 'fragment-list' }, ...buttons.map((button) => h('li', {}, button)))
      : h('p', {}, 'No matching fragment.'),
  );
  return { element, choose };
}
