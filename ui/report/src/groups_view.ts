// Groups of submissions: the connected components of the pairs whose
// similarity is at or above the threshold, largest first, each with the
// listed pairs that join it.

import type { CompareDocument } from './document';
import { h } from './dom';
import { countOf, formatScore } from './format';
import { displayName, submissionInfo } from './submission_info';

// Longer lists than these start folded, so a group of a thousand submissions
// does not bury the groups after it (nor a keyboard user's path to them).
const MEMBERS_SHOWN = 40;
const PAIRS_SHOWN = 20;

export function groupsView(doc: CompareDocument, showPairsOf: (submission: string) => void): HTMLElement {
  const threshold = doc.summary.threshold;
  const info = submissionInfo(doc);
  const groups = doc.groups.map((group, index) => {
    const inGroup = new Set(group.submissions);
    const joining = doc.pairs.filter(
      (pair) => pair.similarity >= threshold && inGroup.has(pair.a) && inGroup.has(pair.b),
    );
    const titleId = `group-${index + 1}`;
    const members = group.submissions.map((submission) => {
      const button = h(
        'button',
        { type: 'button', class: 'link path', title: 'Show the pairs of this submission' },
        submission,
      );
      button.addEventListener('click', () => showPairsOf(submission));
      const student = displayName(info, submission);
      return h('li', {}, student === null ? null : `${student} `, button);
    });
    const memberList = h('ul', { class: 'members' }, ...members);
    const pairItems = joining.map((pair) =>
      h(
        'li',
        {},
        h('a', { href: `#pair-${pair.rank}` }, `${formatScore(pair.similarity)} \u00b7 ${pair.a} \u2194 ${pair.b}`),
      ),
    );
    const unlisted = group.pairs - joining.length;
    return h(
      'section',
      { class: 'group', 'aria-labelledby': titleId },
      h(
        'h3',
        { id: titleId },
        `Group ${index + 1}: ${countOf(group.submissions.length, 'submission')}, ` +
          `${countOf(group.pairs, 'pair')} at or above the threshold, highest similarity ${formatScore(group.max_similarity)}`,
      ),
      members.length > MEMBERS_SHOWN
        ? h('details', {}, h('summary', {}, `Its ${countOf(members.length, 'submission')}`), memberList)
        : memberList,
      pairItems.length === 0 ? null : h('ol', { class: 'group-pairs' }, ...pairItems.slice(0, PAIRS_SHOWN)),
      pairItems.length > PAIRS_SHOWN
        ? h(
            'details',
            {},
            h('summary', {}, `The other ${countOf(pairItems.length - PAIRS_SHOWN, 'listed pair')} of this group`),
            h('ol', { class: 'group-pairs', start: PAIRS_SHOWN + 1 }, ...pairItems.slice(PAIRS_SHOWN)),
          )
        : null,
      unlisted > 0
        ? h(
            'p',
            { class: 'note' },
            `${countOf(unlisted, 'more joining pair')} ${unlisted === 1 ? 'was' : 'were'} not listed in this report.`,
          )
        : null,
    );
  });
  return h(
    'section',
    { class: 'view', 'aria-labelledby': 'view-title' },
    h('h2', { id: 'view-title', tabindex: -1 }, 'Groups'),
    h(
      'p',
      {},
      'Submissions joined, directly or through others, by pairs whose similarity is at or above the threshold ' +
        `(${formatScore(threshold)}). A group is a place to start looking, not a finding.`,
    ),
    ...(groups.length > 0 ? groups : [h('p', {}, 'No pair is at or above the threshold, so there are no groups.')]),
  );
}
