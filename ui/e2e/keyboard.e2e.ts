// The real window by keyboard alone: Tab reaches every control in order, and focus leaves
// each code editor both ways (Escape then Tab or Shift+Tab, or Ctrl+M for Tab to move focus).
import { Key, type WebDriver } from 'selenium-webdriver';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { WAIT_MS, button, programPath, startSession, waitEnabled, waitForText, type Session } from './harness';
import { byteCounter, focusEditor } from './workspacePage';

/** What the focused element is called: its label, else its text; "body" when nothing has focus. */
const focused = async (driver: WebDriver): Promise<string> =>
  String(
    await driver.executeScript(`const e = document.activeElement;
      return e === null || e === document.body ? 'body' : (e.getAttribute('aria-label') ?? e.textContent.trim());`),
  );

/** A marker for Shift+Tab among the keys given to `press`. */
const SHIFT_TAB = 'shift+tab';

/** Presses the keys one after the other and tells what has the focus then. */
async function press(driver: WebDriver, ...keys: string[]): Promise<string> {
  const actions = driver.actions();
  for (const key of keys) {
    if (key === SHIFT_TAB) actions.keyDown(Key.SHIFT).sendKeys(Key.TAB).keyUp(Key.SHIFT);
    else actions.sendKeys(key);
  }
  await actions.perform();
  return focused(driver);
}

const EDITOR_A = 'Python source A';
const EDITOR_B = 'Python source B';

describe('the studio window by keyboard alone', () => {
  let session: Session;
  let driver: WebDriver;

  beforeAll(async () => {
    session = await startSession(programPath());
    driver = session.driver;
    await waitForText(driver, 'VERIFIED LOCAL');
    // With a result every control is enabled: both clears, the run button, the report links.
    await (await button(driver, 'Load example')).click();
    await (await waitEnabled(driver, await button(driver, 'Run analysis'))).click();
    await waitForText(driver, 'Analysis complete.');
  });

  afterAll(async () => {
    await session?.close();
  });

  it('reaches every control in order from the top, leaving each editor by Escape then Tab', async () => {
    // The top of the page, as at launch: focus on the body itself. A blur alone would leave
    // the next Tab to start from whatever was focused or clicked last.
    await driver.executeScript(`document.activeElement?.blur();
      document.body.tabIndex = -1;
      document.body.focus();
      document.body.removeAttribute('tabindex');`);
    const path: string[] = [];
    const tabUntil = async (stop: string) => {
      for (let step = 0; step < 12 && path.at(-1) !== stop; step += 1) path.push(await press(driver, Key.TAB));
    };
    await tabUntil(EDITOR_A);
    // Tab inside the editor indents; Escape first lets the next Tab leave it.
    path.push(await press(driver, Key.ESCAPE, Key.TAB));
    await tabUntil(EDITOR_B);
    path.push(await press(driver, Key.ESCAPE, Key.TAB));
    await tabUntil('Open classification and representation report');
    expect(path).toEqual([
      'Tessil AI. Studio / Brevander Engine workspace',
      'Dismiss notification',
      'Load example',
      'Swap',
      'Import source A',
      'Clear source A',
      EDITOR_A,
      'Import source B',
      'Clear source B',
      EDITOR_B,
      'Run analysis⌘/Ctrl ↵',
      'Explanation',
      'Open prediction report',
      'Explanation',
      'Open classification and representation report',
    ]);
  });

  it('leaves each editor backwards by Escape then Shift+Tab', async () => {
    await focusEditor(driver, 'B');
    expect(await press(driver, Key.ESCAPE, SHIFT_TAB)).toBe('Clear source B');
    await focusEditor(driver, 'A');
    expect(await press(driver, Key.ESCAPE, SHIFT_TAB)).toBe('Clear source A');
    // Any other key between Escape and Tab cancels the way out: Tab indents again.
    await focusEditor(driver, 'A');
    expect(await press(driver, Key.ESCAPE, Key.END, Key.TAB)).toBe(EDITOR_A);
    await driver.actions().keyDown(Key.CONTROL).sendKeys('z').keyUp(Key.CONTROL).perform();
  });

  it('tells each editor how to leave it, and Ctrl+M makes Tab move the focus', async () => {
    for (const pane of ['A', 'B']) {
      const help = await driver.executeScript(
        `const input = document.querySelector('section[aria-label="Source ${pane}"] textarea');
         return document.getElementById(input.getAttribute('aria-describedby')).textContent;`,
      );
      expect(help).toMatch(/Escape and then Tab or Shift\+Tab.*Ctrl\+M/);
    }
    await focusEditor(driver, 'A');
    await driver.actions().keyDown(Key.CONTROL).sendKeys('m').keyUp(Key.CONTROL).perform();
    expect(await press(driver, Key.TAB)).toBe('Import source B');
    expect(await press(driver, Key.TAB, Key.TAB)).toBe(EDITOR_B);
    expect(await press(driver, Key.TAB)).toBe('Run analysis⌘/Ctrl ↵');
    expect(await press(driver, SHIFT_TAB)).toBe(EDITOR_B);
    // Ctrl+M again: Tab indents once more, into the text.
    const before = await byteCounter(driver, 'B');
    await driver.actions().keyDown(Key.CONTROL).sendKeys('m').keyUp(Key.CONTROL).perform();
    expect(await press(driver, Key.TAB)).toBe(EDITOR_B);
    await driver.wait(async () => (await byteCounter(driver, 'B')) !== before, WAIT_MS);
  });
});
