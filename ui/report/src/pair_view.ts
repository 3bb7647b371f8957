// One pair side by side: both sources (source_pane.ts), the matching
// fragments linked across them (fragment_links.ts) and the model's own
// account (model_account.ts), under the pair's facts. Built only when the
// reader opens the pair.

import type { CompareDocument, Evidence, Pair } from './document';
import { h, type Child } from './dom';
import { fragmentLabel, type FragmentLinks, fragmentLinks, fragmentText, type SideCells } from './fragment_links';
import { formatCount, formatPercent, formatScore, formatSigned } from './format';
import { type ModelAccount, modelAccount } from './model_account';
import { SIDES, type Side } from './pair_sides';
import { type Pane, sourcePane } from './source_pane';
import { unitMatches } from './unit_matches';
import { displayName, firstText, type SubmissionInfo, submissionInfo } from './submission_info';

// The shown pair view's completion, for printing: one listener for the page.
let completeShownPair: (() => void) | null = null;
window.addEventListener('beforeprint', () => completeShownPair?.());

/** What a pair without evidence in the document shows: nothing matched, no terms. */
const NO_EVIDENCE: Evidence = {
  fragments: [],
  coverage_a: 0,
  coverage_b: 0,
  starter_a: [],
  starter_b: [],
  task_forced_a: [],
  task_forced_b: [],
  model: null,
  units_a: [],
  units_b: [],
};

function facts(pair: Pair, evidence: Evidence, cells: SideCells): HTMLElement {
  const fact = (term: string, value: string) => [h('dt', {}, term), h('dd', {}, value)];
  return h(
    'dl',
    { class: 'pair-facts' },
    ...fact('Similarity', `${formatScore(pair.similarity)} (${pair.class})`),
    ...fact('Margin from the threshold', formatSigned(pair.margin)),
    ...fact('Shared tokens of A', `${formatCount(pair.shared_tokens_a)} (${formatPercent(evidence.coverage_a)})`),
    ...fact('Shared tokens of B', `${formatCount(pair.shared_tokens_b)} (${formatPercent(evidence.coverage_b)})`),
    ...fact('Longest shared fragment', pair.longest_fragment ? fragmentText(pair.longest_fragment, cells) : 'none'),
    ...fact('Matching fragments', String(evidence.fragments.length)),
    ...fact('Model score', `${formatScore(pair.model_score)} (logit ${formatSigned(pair.model_logit)})`),
  );
}

function filePairs(doc: CompareDocument, pair: Pair): Child {
  if (pair.file_pairs.length <= 1) return null;
  const path = (id: number) => doc.files[id]?.path ?? `file ${id}`;
  const header = ['File of A', 'File of B', 'Similarity', 'Shared fingerprints', 'Model score'].map((label, i) =>
    h('th', { scope: 'col', class: i >= 2 ? 'number' : undefined }, label),
  );
  return h(
    'table',
    { class: 'plain' },
    h('caption', {}, 'The file pairs behind this pair of submissions, best first; the evidence below is for the first'),
    h('thead', {}, h('tr', {}, ...header)),
    h(
      'tbody',
      {},
      ...pair.file_pairs.map((files) =>
        h(
          'tr',
          {},
          h('td', { class: 'path' }, path(files.file_a)),
          h('td', { class: 'path' }, path(files.file_b)),
          h('td', { class: 'number' }, formatScore(files.similarity)),
          h('td', { class: 'number' }, formatCount(files.shared_fingerprints)),
          h('td', { class: 'number' }, formatScore(files.model_score)),
        ),
      ),
    ),
  );
}

function navigation(previous: Pair | undefined, next: Pair | undefined): HTMLElement {
  return h(
    'nav',
    { class: 'pair-nav', 'aria-label': 'Pairs' },
    h('a', { href: '#pairs' }, '\u2190 All pairs'),
    previous ? h('a', { href: `#pair-${previous.rank}` }, `Previous: pair ${previous.rank}`) : null,
    next ? h('a', { href: `#pair-${next.rank}` }, `Next: pair ${next.rank}`) : null,
  );
}

function legend(): HTMLElement {
  const item = (swatch: HTMLElement, text: string) => h('li', {}, swatch, text);
  return h(
    'ul',
    { class: 'legend', 'aria-label': 'Legend' },
    item(
      h('span', { class: 'swatch frag frag-0', 'aria-hidden': 'true' }),
      'matching fragment (same colour on both sides)',
    ),
    item(h('span', { class: 'swatch starter', 'aria-hidden': 'true' }), 'starter code, not counted as matching'),
    item(
      h('span', { class: 'swatch forced', 'aria-hidden': 'true' }),
      'code the task makes everyone write (found in many submissions), not counted as matching',
    ),
    item(h('span', { class: 'swatch win', 'aria-hidden': 'true' }), 'window where a filter of the model peaked'),
    item(
      h('span', { class: 'wm', 'aria-hidden': 'true' }, '\u25c6'),
      'a window starts on this line (a number: several); choose it to mark them',
    ),
  );
}

function noModelAccount(): HTMLElement {
  return h(
    'section',
    { class: 'model', 'aria-labelledby': 'model-title' },
    h('h3', { id: 'model-title' }, 'What the model compared'),
    h(
      'p',
      { class: 'note' },
      'This document does not hold the model\u2019s account of the pair (tessil compare --account).',
    ),
  );
}

/** A choice made in a source: a gutter mark chooses its filter, a fragment its match on the other side. */
function listenToPane(pane: Pane, side: Side, fragments: FragmentLinks, model: ModelAccount | null): void {
  const fragmentOf = (event: Event) => {
    const target = event.target instanceof Element ? event.target.closest('[data-fragment]') : null;
    return target ? Number(target.getAttribute('data-fragment')) : -1;
  };
  pane.element.addEventListener('click', (event) => {
    const mark = event.target instanceof Element ? event.target.closest('[data-term]') : null;
    if (mark) {
      model?.choose(Number(mark.getAttribute('data-term')));
      return;
    }
    const index = fragmentOf(event);
    if (index >= 0) fragments.choose(index, side);
  });
  pane.element.addEventListener('keydown', (event) => {
    if (event.key !== 'Enter' && event.key !== ' ') return;
    const index = fragmentOf(event);
    if (index < 0) return;
    event.preventDefault();
    fragments.choose(index, side);
  });
}

/** The student's name, where --info gives one, then the submission's path. */
function shownSubmission(info: SubmissionInfo, name: string): Child[] {
  const student = displayName(info, name);
  return [student ? h('span', { class: 'student' }, student, ' ') : null, h('span', { class: 'path' }, name)];
}

/** "A first (2026-10-04 09:00, then 2026-10-04 11:15)". */
function handedIn(info: SubmissionInfo, pair: Pair): string {
  const when = (name: string) => info.of(name)?.submitted ?? 'unknown';
  return `${firstText(pair)} (A ${when(pair.a)}, B ${when(pair.b)})`;
}

export function pairView(
  doc: CompareDocument,
  pair: Pair,
  previous: Pair | undefined,
  next: Pair | undefined,
): HTMLElement {
  const evidence = pair.evidence ?? NO_EVIDENCE;
  const info = submissionInfo(doc);
  const cells: SideCells = { a: doc.files[pair.file_a]?.cells ?? null, b: doc.files[pair.file_b]?.cells ?? null };
  const pane = (side: Side, file: number, name: string) =>
    sourcePane(side, doc.files[file]?.path ?? name, doc.files[file], doc.sources[String(file)], evidence, (index) =>
      fragmentLabel(evidence, index, side, cells),
    );
  const panes: Record<Side, Pane> = { a: pane('a', pair.file_a, pair.a), b: pane('b', pair.file_b, pair.b) };
  completeShownPair = () => SIDES.forEach((side) => panes[side].complete());

  const status = h('p', { class: 'selection-status', role: 'status', 'aria-live': 'polite' });
  const fragments = fragmentLinks(
    evidence,
    panes,
    status,
    {
      starter: evidence.starter_a.length + evidence.starter_b.length > 0,
      taskForced: evidence.task_forced_a.length + evidence.task_forced_b.length > 0,
    },
    cells,
  );
  const model = evidence.model ? modelAccount(evidence.model, panes, cells, status) : null;
  const units = unitMatches(evidence, panes, cells, status);
  for (const side of SIDES) listenToPane(panes[side], side, fragments, model);

  return h(
    'section',
    { class: 'view pair-view', 'aria-labelledby': 'view-title' },
    navigation(previous, next),
    h(
      'h2',
      { id: 'view-title', tabindex: -1 },
      `Pair ${pair.rank}: `,
      ...shownSubmission(info, pair.a),
      ' \u2194 ',
      ...shownSubmission(info, pair.b),
    ),
    firstText(pair) ? h('p', { class: 'handed-in' }, `Handed in: ${handedIn(info, pair)}`) : null,
    facts(pair, evidence, cells),
    filePairs(doc, pair),
    legend(),
    status,
    h('div', { class: 'panes' }, panes.a.element, panes.b.element),
    fragments.element,
    units.element,
    model?.element ?? noModelAccount(),
  );
}
