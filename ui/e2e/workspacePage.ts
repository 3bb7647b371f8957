// The workspace as the tests read and drive it: result values, counters, hint, editors.
import { By, Key, error, type WebDriver } from 'selenium-webdriver';
import { WAIT_MS, textOf } from './harness';

export type Pane = 'A' | 'B';

export const resultValues = async (driver: WebDriver) =>
  Promise.all([1, 2].map((n) => textOf(driver, `.result-card:nth-child(${n}) .result-card-value`)));

export const byteCounter = async (driver: WebDriver, pane: Pane) =>
  textOf(driver, `section[aria-label="Source ${pane}"] .byte-counter`);

/** The lines pane `pane`'s editor shows, as plain text. */
export const editorText = async (driver: WebDriver, pane: Pane) =>
  textOf(driver, `section[aria-label="Source ${pane}"] .monaco-editor .view-lines`);

export const hintText = async (driver: WebDriver) => textOf(driver, '.run-hint');

/** Waits until both code editors have loaded. */
export async function waitForEditors(driver: WebDriver): Promise<void> {
  await driver.wait(async () => (await driver.findElements(By.css('.monaco-editor .view-line'))).length >= 2, WAIT_MS);
}

/** Clicks into the first line of pane `pane`'s code editor so that keys go to it. */
export async function focusEditor(driver: WebDriver, pane: Pane) {
  // The editor redraws its lines at will, so a line found a moment ago may be gone: retry.
  for (let attempt = 1; ; attempt += 1) {
    try {
      const line = await driver.findElement(By.css(`section[aria-label="Source ${pane}"] .monaco-editor .view-line`));
      await driver.executeScript('arguments[0].scrollIntoView({ block: "center" });', line);
      // A pointer click, as a person would: the editor's layers make the line itself refuse
      // the driver's element click.
      await driver.actions().move({ origin: line }).click().perform();
      return;
    } catch (failure) {
      if (attempt === 3 || !(failure instanceof error.StaleElementReferenceError)) throw failure;
    }
  }
}

/**
 * Replaces pane `pane`'s text with what `expression` (JavaScript, evaluated in the page)
 * gives, pasted as a person would paste it: texts a driver cannot carry, such as a lone
 * surrogate, are built inside the page.
 */
export async function pasteInto(driver: WebDriver, pane: Pane, expression: string): Promise<void> {
  await focusEditor(driver, pane);
  await driver.actions().keyDown(Key.CONTROL).sendKeys('a').keyUp(Key.CONTROL).perform();
  await driver.executeScript(`const data = new DataTransfer();
    data.setData('text/plain', ${expression});
    document.activeElement.dispatchEvent(
      new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));`);
}
