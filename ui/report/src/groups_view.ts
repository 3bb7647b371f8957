// Groups of submissions: the connected components of the pairs at or above
// the threshold, largest first, each with the listed pairs that join it.

import type { CompareDocument } from './document';
import { h } from './dom';
import { formatCount, formatScore } from './format';

export function groupsView(doc: CompareDocument, showPairsOf: (submission: string) => void): HTMLElement {
  const threshold = doc.summary.threshold;
  const groups = doc.groups.map((group, index) => {
    const members = new Set(group.submissions);
    const joining = doc.pairs.filter((pair) => pair.score >= threshold && members.has(pair.a) && members.has(pair.b));
    const titleId = `group-${index + 1}`;
    return h(
      'section',
      { class: 'group', 'aria-labelledby': titleId },
      h('h3', { id: titleId }, `Group ${index + 1}: ${formatCount(group.submissions.length)} submissions, ` +
        `${formatCount(group.pairs)} pairs at or above the threshold, highest score ${formatScore(group.max_score)}`),
      h('ul', { class: 'members' }, ...group.submissions.map((submission) => {
        const button = h('button', { type: 'button', class: 'link path', title: 'Show the pairs of this submission' }, submission);
        button.addEventListener('click', () => showPairsOf(submission));
        return h('li', {}, button);
      })),
      joining.length === 0 ? null : h('ol', { class: 'group-pairs' }, ...joining.map((pair) =>
        h('li', {}, h('a', { href: `#pair-${pair.rank}` }, `${formatScore(pair.score)} \u00b7 ${pair.a} \u2194 ${pair.b}`)))),
      joining.length < group.pairs
        ? h('p', { class: 'note' }, `${formatCount(group.pairs - joining.length)} more joining pairs were not listed in this report.`)
        : null,
    );
  });
  return h(
    'section',
    { class: 'view', 'aria-labelledby': 'view-title' },
    h('h2', { id: 'view-title', tabindex: -1 }, 'Groups'),
    h('p', {}, 'Submissions joined, directly or through others, by pairs scoring at or above the threshold ' +
      `(${formatScore(threshold)}). A group is a place to start looking, not a finding.`),
    ...(groups.length > 0 ? groups : [h('p', {}, 'No pair scored at or above the threshold, so there are no groups.')]),
  );
}
