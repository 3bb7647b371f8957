// The real window with texts that are hard on it and at its minimum size: a lone surrogate,
// a source longer than the model's window, and editors that keep their lines at 900 x 650.
import { type WebDriver } from 'selenium-webdriver';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import {
  WAIT_MS,
  button,
  programPath,
  screenshotAtEachSize,
  seriousAccessibilityViolations,
  setWindowSize,
  startSession,
  textOf,
  waitEnabled,
  waitForText,
  type Session,
} from './harness';
import { byteCounter, pasteInto, waitForEditors } from './workspacePage';

// Twelve lines of 22 px and the editor's 12 px padding above and below.
const TWELVE_LINES_PX = 12 * 22 + 24;

async function runAnalysis(driver: WebDriver): Promise<void> {
  await (await waitEnabled(driver, await button(driver, 'Run analysis'))).click();
  await waitForText(driver, 'Analysis complete.');
}

describe('the studio window with hostile text and at its minimum size', () => {
  let session: Session;
  let driver: WebDriver;

  beforeAll(async () => {
    session = await startSession(programPath());
    driver = session.driver;
    await waitForText(driver, 'VERIFIED LOCAL');
    await waitForEditors(driver);
  });

  afterAll(async () => {
    await session?.close();
  });

  it('analyses a source holding a lone surrogate, counted and sent as U+FFFD', async () => {
    await pasteInto(driver, 'A', "'s = \"' + String.fromCharCode(0xd800) + '\"\\n'");
    await pasteInto(driver, 'B', '\'s = "x"\\n\'');
    // Seven ASCII characters and the three bytes of U+FFFD.
    await driver.wait(async () => (await byteCounter(driver, 'A')) === '10 B / 64.00 KiB', WAIT_MS);
    await runAnalysis(driver);
    expect(
      await driver.executeScript('return document.querySelector(".banner-error")?.textContent ?? null;'),
    ).toBeNull();
  });

  it('says which source was longer than the model window, in the workspace and the prediction report', async () => {
    // 3000 identifiers: the model sees the first and last 512 of them.
    await pasteInto(driver, 'A', "'a '.repeat(3000)");
    await pasteInto(driver, 'B', "'b = 2\\n'");
    await runAnalysis(driver);
    const note = 'Source A has 3,000 tokens; only its first and last 512 were compared.';
    expect((await textOf(driver, '.result-cards .truncation-note')).trim()).toBe(note);
    await screenshotAtEachSize(driver, '10-truncated-result');
    await (await button(driver, 'Open prediction report')).click();
    expect((await textOf(driver, 'section[aria-label="Prediction report"] .truncation-note')).trim()).toBe(note);
    expect(await seriousAccessibilityViolations(driver)).toEqual([]);
    await screenshotAtEachSize(driver, '10-truncated-prediction');
    await (await button(driver, 'Workspace')).click();
  });

  it('keeps twelve lines in each editor at 900 x 650, with a notice, and nothing under the status bar', async () => {
    try {
      await setWindowSize(driver, 900, 650);
      expect(await driver.executeScript('return document.querySelector(".banner-notice") !== null;')).toBe(true);
      const layout = await driver.executeScript<{ editors: number[]; disclaimerBottom: number; statusTop: number }>(`
        const body = document.querySelector('.app-body');
        const editors = [...document.querySelectorAll('.source-card-body')].map((e) => e.getBoundingClientRect().height);
        body.scrollTop = body.scrollHeight;
        return { editors, disclaimerBottom: document.querySelector('.workspace-view .disclaimer').getBoundingClientRect().bottom,
                 statusTop: document.querySelector('footer').getBoundingClientRect().top };`);
      expect(layout.editors).toHaveLength(2);
      for (const height of layout.editors) expect(height).toBeGreaterThanOrEqual(TWELVE_LINES_PX);
      expect(layout.disclaimerBottom).toBeLessThanOrEqual(layout.statusTop);
      await screenshotAtEachSize(driver, '09-minimum-size-with-notice');
    } finally {
      await setWindowSize(driver, 1280, 850);
    }
  });
});
