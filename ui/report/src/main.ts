// The report page: reads the comparison document embedded in the file and
// shows one view at a time, chosen by the address's fragment (#overview,
// #pairs, #groups, #files, #pair-RANK), so the browser's back button and
// bookmarks work from disk with no request made.

import type { CompareDocument } from './document';
import { readDocument } from './document_reader';
import { h, replaceChildren } from './dom';
import { createFilesView } from './files_view';
import { formatCount, formatScore } from './format';
import { groupsView } from './groups_view';
import { overviewView } from './overview_view';
import { pairView } from './pair_view';
import { createPairsView, type PairsView } from './pairs_view';

const SECTIONS = [
  { hash: '#overview', label: 'Overview' },
  { hash: '#pairs', label: 'Pairs' },
  { hash: '#groups', label: 'Groups' },
  { hash: '#files', label: 'Files' },
] as const;

function start(app: HTMLElement, doc: CompareDocument): void {
  const main = h('main', { id: 'view' });
  const links = SECTIONS.map((section) => h('a', { href: section.hash }, section.label));
  const summary = doc.summary;
  // The skip link moves the focus itself: its fragment would be read as a view.
  const skip = h('a', { href: '#overview', class: 'skip-link' }, 'Skip to the report');
  skip.addEventListener('click', (event) => {
    event.preventDefault();
    main.querySelector<HTMLElement>('#view-title')?.focus();
  });
  app.append(
    skip,
    h(
      'header',
      { class: 'masthead' },
      h('h1', {}, 'Comparison report'),
      h(
        'p',
        { class: 'masthead-meta' },
        `${formatCount(summary.submissions)} submissions \u00b7 ${formatCount(summary.pairs_sharing_code)} of ` +
          `${formatCount(summary.pairs)} pairs sharing code \u00b7 similarity threshold ${formatScore(summary.threshold)} \u00b7 ` +
          `generated ${doc.generated_at}`,
      ),
      h('nav', { class: 'sections', 'aria-label': 'Report sections' }, ...links),
    ),
    main,
  );
  document.title = `Comparison report \u00b7 ${formatCount(summary.submissions)} submissions \u00b7 ${doc.generated_at}`;

  // Built once and kept, so the table keeps its sort, filter and page.
  let pairs: PairsView | null = null;
  const pairsView = () => (pairs ??= createPairsView(doc));
  let files: HTMLElement | null = null;
  const byRank = new Map(doc.pairs.map((pair, index) => [pair.rank, index]));

  function show(hash: string): void {
    const pairMatch = /^#pair-(\d+)$/.exec(hash);
    let current: string = pairMatch ? '#pairs' : hash;
    let view: HTMLElement;
    if (pairMatch) {
      const index = byRank.get(Number(pairMatch[1])) ?? -1;
      const pair = doc.pairs[index];
      view = pair
        ? pairView(doc, pair, doc.pairs[index - 1], doc.pairs[index + 1])
        : h(
            'section',
            { class: 'view' },
            h('h2', { id: 'view-title', tabindex: -1 }, 'No such pair'),
            h('p', {}, h('a', { href: '#pairs' }, 'All pairs')),
          );
    } else if (hash === '#pairs') {
      view = pairsView().element;
    } else if (hash === '#groups') {
      view = groupsView(doc, (submission) => {
        pairsView().searchFor(submission);
        location.hash = '#pairs';
      });
    } else if (hash === '#files') {
      view = files ??= createFilesView(doc);
    } else {
      current = '#overview';
      view = overviewView(doc);
    }
    for (const link of links) {
      if (link.getAttribute('href') === current) link.setAttribute('aria-current', 'page');
      else link.removeAttribute('aria-current');
    }
    replaceChildren(main, view);
    document.documentElement.dataset['view'] = pairMatch ? 'pair' : current.slice(1);
  }

  let first = true;
  const route = () => {
    show(location.hash);
    // The new view's heading takes the focus, so keyboard and screen reader
    // users start reading where the view starts; not on first load.
    if (!first) main.querySelector<HTMLElement>('#view-title')?.focus();
    first = false;
  };
  window.addEventListener('hashchange', route);
  route();
}

function main(): void {
  const app = document.getElementById('app');
  const data = document.getElementById('tessil-compare-document');
  if (!app) return;
  try {
    // The document is the text of a <template>, which lives in its content.
    const text = data instanceof HTMLTemplateElement ? data.content.textContent : data?.textContent;
    start(app, readDocument(text ?? ''));
  } catch (error) {
    replaceChildren(
      app,
      h(
        'p',
        { role: 'alert' },
        `This report cannot be shown: ${error instanceof Error ? error.message : String(error)}`,
      ),
    );
  }
  document.documentElement.dataset['ready'] = 'true';
  performance.mark('tessil-report-ready');
}

main();
