// The real program: its window, its bridge and the deployed model, driven like a user would.
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { By, Key, until, type WebDriver } from 'selenium-webdriver';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import {
  WAIT_MS,
  answerOpenDialog,
  answerSaveDialog,
  button,
  programPath,
  programWithBrokenModel,
  removeScratchFolders,
  scratchFolder,
  screenshot,
  screenshotAtEachSize,
  seriousAccessibilityViolations,
  startSession,
  textOf,
  waitEnabled,
  waitForText,
  type Session,
} from './harness';
import { byteCounter, editorText, focusEditor, hintText, resultValues } from './workspacePage';

describe('the studio window with the deployed model', () => {
  let session: Session;
  let driver: WebDriver;

  beforeAll(async () => {
    session = await startSession(programPath());
    driver = session.driver;
  });

  afterAll(async () => {
    await session?.close();
    removeScratchFolders();
  });

  it('starts verified, with the model in the header and both editors loaded', async () => {
    await waitForText(driver, 'VERIFIED LOCAL');
    const header = await textOf(driver, 'header.app-header');
    expect(header).toContain('E10 / SIAMESE CNN');
    await driver.wait(until.elementsLocated(By.css('.monaco-editor')), WAIT_MS);
    await driver.wait(async () => (await driver.findElements(By.css('.monaco-editor'))).length === 2, WAIT_MS);
    expect(await driver.getTitle()).toBe('Tessil Studio');
    expect(await textOf(driver, 'footer')).toMatch(/MODEL \+ VOCAB \/ (DEVELOPMENT|RELEASE)/);
    expect(await seriousAccessibilityViolations(driver)).toEqual([]);
    await screenshotAtEachSize(driver, '01-ready');
  });

  it('shows only the initializing state, in its own faces and with the logo, until the engine has answered', async () => {
    // The header marks each state it draws on the page's timeline, from the first frame on.
    const shown = await driver.executeScript<{ state: string; facesLoaded: boolean; logoLoaded: boolean }[]>(
      `return performance.getEntriesByType('mark').filter((m) => m.name.startsWith('engine-state:'))
        .map((m) => ({ state: m.name.slice('engine-state:'.length), ...m.detail }));`,
    );
    const untilVerified = shown.slice(0, shown.findIndex(({ state }) => state === 'VERIFIED LOCAL') + 1);
    expect(untilVerified.at(-1)?.state).toBe('VERIFIED LOCAL');
    expect(untilVerified.map(({ state }) => state).filter((state) => state !== 'INITIALIZING')).toEqual([
      'VERIFIED LOCAL',
    ]);
    const drawn = JSON.stringify(shown);
    expect(
      untilVerified.every(({ facesLoaded }) => facesLoaded),
      drawn,
    ).toBe(true);
    expect(
      untilVerified.every(({ logoLoaded }) => logoLoaded),
      drawn,
    ).toBe(true);
  });

  it('evaluates the editor library only after the first state is drawn', async () => {
    const [firstState, editorLibrary] = await driver.executeScript<[number | null, number | null]>(
      `const at = (pick) => performance.getEntriesByType('mark').find(pick)?.startTime ?? null;
      return [at((m) => m.name.startsWith('engine-state:')), at((m) => m.name === 'editor-library-evaluated')];`,
    );
    expect(firstState).not.toBeNull();
    expect(editorLibrary).not.toBeNull();
    expect(editorLibrary).toBeGreaterThan(firstState ?? Infinity);
  });

  it('drops the model label at 980 px wide and slims both bars at 730 px high', async () => {
    const initial = await driver.manage().window().getRect();
    const frame = async () =>
      driver.executeScript(
        `return [getComputedStyle(document.querySelector('.model-label')).display,
          document.querySelector('header').getBoundingClientRect().height,
          document.querySelector('footer').getBoundingClientRect().height];`,
      );
    try {
      await driver.manage().window().setRect({ width: 981, height: 731 });
      await driver.wait(async () => (await driver.executeScript('return innerWidth;')) === 981, WAIT_MS);
      expect(await frame()).toEqual(['block', 58, 30]);
      await driver.manage().window().setRect({ width: 980, height: 730 });
      await driver.wait(async () => (await driver.executeScript('return innerWidth;')) === 980, WAIT_MS);
      expect(await frame()).toEqual(['none', 54, 28]);
    } finally {
      await driver.manage().window().setRect({ width: initial.width, height: initial.height });
    }
  });

  it('keeps the explanation of a tip near the left edge inside the window', async () => {
    const tip = await driver.findElement(By.css('.result-card-score .info-tip-button'));
    await driver.executeScript('arguments[0].focus();', tip);
    const left: unknown = await driver.executeScript(
      'return document.querySelector(".result-card-score [role=tooltip]").getBoundingClientRect().left;',
    );
    expect(left).toBeGreaterThanOrEqual(0);
    await driver.executeScript('arguments[0].blur();', tip);
  });

  it('analyses the example through the real bridge and model', async () => {
    await (await button(driver, 'Load example')).click();
    await waitForText(driver, 'square.py');
    expect(await hintText(driver)).toBe('Ready to compare.');
    await (await waitEnabled(driver, await button(driver, 'Run analysis'))).click();
    await waitForText(driver, 'Analysis complete.');
    const [score, verdict] = await resultValues(driver);
    expect(score).toMatch(/^\d{1,3}\.\d{2}%$/);
    expect(['Similar', 'Not similar']).toContain(verdict);
    expect(await hintText(driver)).toMatch(/^Analysis complete · \d+\.\d+ (µs|ms|s)$|^Analysis complete · \d+ ns$/);
    expect(await seriousAccessibilityViolations(driver)).toEqual([]);
    await screenshotAtEachSize(driver, '02-result');
  });

  it('opens the prediction report with the engine timings and the verified deployment', async () => {
    await (await waitEnabled(driver, await button(driver, 'Open prediction report'))).click();
    await waitForText(driver, 'Execution profile');
    const report = await textOf(driver, 'section[aria-label="Prediction report"]');
    expect(report).toContain('3,649');
    expect(report).toContain('14,756 B');
    expect(report).toContain('Verified');
    expect(await seriousAccessibilityViolations(driver)).toEqual([]);
    await screenshotAtEachSize(driver, '03-prediction');
  });

  it('shows both sequences of 1024 cells in the classification report', async () => {
    await (await button(driver, 'Workspace')).click();
    await (await waitEnabled(driver, await button(driver, 'Open classification and representation report'))).click();
    await waitForText(driver, 'Inside the decision');
    // Entering the view asks for the representation by itself; the button asks again if needed.
    await driver.wait(async () => {
      const load = await driver.findElements(By.xpath("//button[normalize-space(.)='Load representation']"));
      if (load.length > 0 && (await load[0]?.isEnabled())) await load[0]?.click();
      return (await driver.findElements(By.css('.sequence-grid'))).length === 2;
    }, WAIT_MS);
    for (const side of ['A', 'B']) {
      const grid = await driver.findElement(
        By.css(`[aria-label="Source ${side} tokens grid; use arrow keys to inspect cells"]`),
      );
      expect(await grid.findElements(By.css('[data-cell]'))).toHaveLength(1024);
    }
    expect(await seriousAccessibilityViolations(driver)).toEqual([]);
    await screenshotAtEachSize(driver, '04-classification');
  });

  it('exports a report file through the native save dialog', async () => {
    const folder = scratchFolder('report');
    const path = join(folder, 'report.json');
    await (await driver.findElement(By.css('.include-choice input'))).click();
    await (await button(driver, 'Export JSON')).click();
    await answerSaveDialog(path);
    await waitForText(driver, 'JSON report saved locally.');
    expect(existsSync(path)).toBe(true);
    const bytes = readFileSync(path, 'utf8');
    expect(bytes.endsWith('}\n')).toBe(true);
    const report = JSON.parse(bytes) as { schema_version?: unknown };
    expect(report.schema_version).toBe(1);
    expect(bytes).toContain('token_ids');
  });

  it('discards the result when pane A is typed into', async () => {
    await (await button(driver, 'Workspace')).click();
    await focusEditor(driver, 'A');
    await driver.actions().sendKeys(Key.END, '#').perform();
    await driver.wait(async () => (await resultValues(driver)).every((v) => v === '—'), WAIT_MS);
    expect(await hintText(driver)).toBe('Ready to compare.');
    expect(await byteCounter(driver, 'A')).toBe('33 B / 64.00 KiB');
    await screenshot(driver, '06-edited');
  });

  it('undoes a swap inside an editor as one step, and runs once on Ctrl+Enter there', async () => {
    await (await button(driver, 'Swap')).click();
    await driver.wait(async () => (await editorText(driver, 'A')).includes('return n ** 2'), WAIT_MS);
    expect(await textOf(driver, 'section[aria-label="Source A"] .source-card-name')).toBe('calculate.py');
    await focusEditor(driver, 'A');
    await driver.actions().keyDown(Key.CONTROL).sendKeys('z').keyUp(Key.CONTROL).perform();
    // The text before the swap comes back whole: the edited example of pane A.
    await driver.wait(async () => (await editorText(driver, 'A')).includes('return x * x'), WAIT_MS);
    expect(await editorText(driver, 'A')).toContain('#');
    expect(await byteCounter(driver, 'A')).toBe('33 B / 64.00 KiB');

    await driver.actions().keyDown(Key.CONTROL).sendKeys(Key.ENTER).keyUp(Key.CONTROL).perform();
    await waitForText(driver, 'Analysis complete.');
    expect(await resultValues(driver)).not.toContain('—');
    // The editor action ran the analysis; no line was inserted into the text.
    expect(await byteCounter(driver, 'A')).toBe('33 B / 64.00 KiB');
  });

  it('imports a Python file into pane B through the native open dialog, leaving A alone', async () => {
    const folder = scratchFolder('import');
    const path = join(folder, 'imported.py');
    writeFileSync(path, 'def cube(y):\n    return y ** 3\n');
    const textA = await editorText(driver, 'A');
    await (await waitEnabled(driver, await button(driver, 'Import source B'))).click();
    await answerOpenDialog(path);
    await waitForText(driver, 'Source imported.');
    expect(await textOf(driver, 'section[aria-label="Source B"] .source-card-name')).toBe('imported.py');
    await driver.wait(async () => (await editorText(driver, 'B')).includes('return y ** 3'), WAIT_MS);
    expect(await byteCounter(driver, 'B')).toBe('31 B / 64.00 KiB');
    expect(await editorText(driver, 'A')).toBe(textA);
    expect(await resultValues(driver)).toEqual(['—', '—']);
  });
});

describe('the studio window with a corrupted model', () => {
  let session: Session;
  let driver: WebDriver;

  beforeAll(async () => {
    const root = scratchFolder('broken');
    session = await startSession(programWithBrokenModel(programPath(), root));
    driver = session.driver;
  });

  afterAll(async () => {
    await session?.close();
    removeScratchFolders();
  });

  it('shows the start-up error, UNAVAILABLE and the retry control', async () => {
    // The banner comes with the answer of engine_info, which may follow the first paint.
    await waitForText(driver, 'STUDIO_');
    await waitForText(driver, 'UNAVAILABLE');
    const banner = await textOf(driver, '[role="alert"]');
    expect(banner).toMatch(/STUDIO_[A-Z_]+/);
    const retry = await button(driver, 'Retry engine status');
    expect(await (await button(driver, 'Run analysis')).isEnabled()).toBe(false);
    expect(await textOf(driver, 'footer')).toContain('ENGINE NOT READY');
    expect(await hintText(driver)).toBe('Verified engine unavailable.');
    expect(await seriousAccessibilityViolations(driver)).toEqual([]);
    await screenshotAtEachSize(driver, '07-unavailable');

    await retry.click();
    await waitForText(driver, 'UNAVAILABLE');
    expect(await textOf(driver, '[role="alert"]')).toBe(banner);
  });

  it('keeps the reason and the retry after an edit and after Load example', async () => {
    const banner = await textOf(driver, '[role="alert"]');
    const stillUnavailable = async () => {
      expect(await textOf(driver, '[role="alert"]')).toBe(banner);
      expect(await (await button(driver, 'Retry engine status')).isEnabled()).toBe(true);
      expect(await textOf(driver, 'header .ready-status')).toBe('UNAVAILABLE');
      expect(await hintText(driver)).toBe('Verified engine unavailable.');
    };
    await focusEditor(driver, 'A');
    await driver.actions().sendKeys('x = 1').perform();
    await driver.wait(async () => (await byteCounter(driver, 'A')) === '5 B / 64.00 KiB', WAIT_MS);
    await stillUnavailable();
    await (await button(driver, 'Load example')).click();
    await waitForText(driver, 'square.py');
    await stillUnavailable();
    expect(await seriousAccessibilityViolations(driver)).toEqual([]);
    await screenshotAtEachSize(driver, '07-unavailable-after-example');
  });
});
