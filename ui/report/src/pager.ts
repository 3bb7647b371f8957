// Paging for long lists: the table shows one page of rows at a time, so a
// report of thousands of pairs or files opens and scrolls at once.

import { h } from './dom';
import { formatCount } from './format';

export const PAGE_SIZE = 100;

export interface Page {
  index: number; // 0-based, clamped to the pages there are
  count: number;
  first: number; // index of the first row shown
  end: number; // one past the last row shown
}

export function pageOf(rows: number, index: number, size = PAGE_SIZE): Page {
  const count = Math.max(1, Math.ceil(rows / size));
  const clamped = Math.max(0, Math.min(count - 1, index));
  return { index: clamped, count, first: clamped * size, end: Math.min(rows, (clamped + 1) * size) };
}

/** Every row on one page: what a printed list shows. */
export const wholePage = (rows: number): Page => ({ index: 0, count: 1, first: 0, end: rows });

/**
 * Calls `render(true)` before the page is printed and `render(false)` after,
 * while `element` is shown: a printed list holds every row, not one page.
 */
export function renderWholeForPrint(element: Element, render: (whole: boolean) => void): void {
  window.addEventListener('beforeprint', () => {
    if (element.isConnected) render(true);
  });
  window.addEventListener('afterprint', () => {
    if (element.isConnected) render(false);
  });
}

/** "Rows 1–100 of 250" and the two page buttons. */
export function pagerView(page: Page, rows: number, noun: string, go: (index: number) => void): HTMLElement {
  const previous = h('button', { type: 'button', disabled: page.index === 0 }, 'Previous page');
  const next = h('button', { type: 'button', disabled: page.index >= page.count - 1 }, 'Next page');
  previous.addEventListener('click', () => go(page.index - 1));
  next.addEventListener('click', () => go(page.index + 1));
  const shown =
    rows === 0
      ? `No ${noun}`
      : `${noun[0]?.toUpperCase()}${noun.slice(1)} ${formatCount(page.first + 1)}\u2013${formatCount(page.end)} of ${formatCount(rows)}`;
  return h(
    'div',
    { class: 'pager' },
    h(
      'span',
      { class: 'pager-status', role: 'status' },
      shown,
      rows > 0 ? ` \u00b7 page ${page.index + 1} of ${page.count}` : '',
    ),
    previous,
    next,
  );
}
