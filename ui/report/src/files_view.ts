// Every file found, in path order, with its size, digest and whether it was
// compared: nothing found is left out of the report.

import type { CompareDocument } from './document';
import { h, replaceChildren } from './dom';
import { formatBytes, formatCount } from './format';
import { pageOf, pagerView, renderWholeForPrint, wholePage } from './pager';

export function createFilesView(doc: CompareDocument): HTMLElement {
  const byFolder = doc.options['by_folder'] === true;
  const body = h('tbody', {});
  const pager = h('div', {});
  const number = (value: number | null) => h('td', { class: 'number' }, value === null ? '\u2014' : formatCount(value));

  let shown = 0;
  function render(index: number, whole = false): void {
    const page = whole ? wholePage(doc.files.length) : pageOf(doc.files.length, index);
    if (!whole) shown = page.index;
    replaceChildren(
      body,
      ...doc.files
        .slice(page.first, page.end)
        .map((file) =>
          h(
            'tr',
            { class: file.skip ? 'skipped' : undefined },
            h('td', { class: 'path' }, file.path),
            byFolder ? h('td', { class: 'path' }, file.submission) : null,
            h('td', { class: 'number' }, formatBytes(file.bytes)),
            number(file.lines),
            number(file.tokens),
            h(
              'td',
              { class: 'digest', title: file.sha256 ?? '' },
              file.sha256 ? `${file.sha256.slice(0, 16)}\u2026` : '\u2014',
            ),
            h('td', {}, file.skip ? `Skipped: ${file.skip.message} (${file.skip.code})` : 'Compared'),
          ),
        ),
    );
    replaceChildren(pager, pagerView(page, doc.files.length, 'files', render));
  }
  render(0);

  const header = (label: string, numeric = false) =>
    h('th', { scope: 'col', class: numeric ? 'number' : undefined }, label);
  const element = h(
    'section',
    { class: 'view', 'aria-labelledby': 'view-title' },
    h('h2', { id: 'view-title', tabindex: -1 }, 'Files'),
    h(
      'p',
      {},
      `${formatCount(doc.summary.files)} files found, ${formatCount(doc.summary.usable)} compared, ` +
        `${formatCount(doc.summary.skipped)} skipped.`,
    ),
    pager,
    h(
      'table',
      { class: 'plain files' },
      h('caption', { class: 'visually-hidden' }, 'Files'),
      h(
        'thead',
        {},
        h(
          'tr',
          {},
          header('File'),
          byFolder ? header('Submission') : null,
          header('Size', true),
          header('Lines', true),
          header('Tokens', true),
          header('SHA-256'),
          header('Status'),
        ),
      ),
      body,
    ),
  );
  renderWholeForPrint(element, (whole) => render(shown, whole));
  return element;
}
