// The page's Tab order as seen from inside a code editor: the control that Tab or Shift+Tab
// would reach if the editor did not keep the key for indenting.

const FOCUSABLE = 'a[href], button, input, select, textarea, summary, [tabindex], [contenteditable="true"]';

/** True for an element that Tab can land on: in the order, enabled, shown. */
function isTabbable(element: HTMLElement): boolean {
  if (element.tabIndex < 0) return false;
  if ('disabled' in element && element.disabled === true) return false;
  if (element.closest('[hidden], [inert]') !== null) return false;
  return element.getClientRects().length > 0;
}

/**
 * The tabbable element just after `region` in document order (or just before it with
 * `backwards`), skipping everything inside `region`; null when there is none. The page gives
 * no positive tab indexes, so document order is the Tab order.
 */
export function tabbableBeside(region: HTMLElement, backwards: boolean): HTMLElement | null {
  const outside = [...document.querySelectorAll<HTMLElement>(FOCUSABLE)].filter(
    (element) => !region.contains(element) && isTabbable(element),
  );
  const follows = (element: HTMLElement) =>
    (region.compareDocumentPosition(element) & Node.DOCUMENT_POSITION_FOLLOWING) !== 0;
  return (backwards ? outside.filter((element) => !follows(element)).at(-1) : outside.find(follows)) ?? null;
}
