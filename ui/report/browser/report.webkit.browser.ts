// The HTML report in the studio's own web engine (WebKitGTK's MiniBrowser):
// it reads its document, shows the pair view with its fragments linked and
// its filter windows marked, keeps hostile texts as text and every text at
// WCAG AA contrast. Needs a display; run.sh gives it one.
import { pathToFileURL } from 'node:url';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { By, type WebDriver } from 'selenium-webdriver';
import type { CompareDocument } from '../src/document';
import { readDocument } from '../src/document_reader';
import { formatCommandLine } from '../src/format';
import { CONTRAST_PROBLEMS } from './contrast';
import { screenshot, startWebKit, waitUntilReady } from './browser';

const fixturePath = process.env['TESSIL_REPORT_FIXTURE'];
if (!fixturePath) throw new Error('TESSIL_REPORT_FIXTURE is not set; run report/browser/run.sh');

describe('the report in WebKitGTK', () => {
  const url = pathToFileURL(fixturePath).href;
  let driver: WebDriver;
  let doc: CompareDocument;
  const script = <T>(code: string) => driver.executeScript<T>(code);

  async function open(hash: string): Promise<void> {
    await driver.get('about:blank');
    await driver.get(`${url}${hash}`);
    await waitUntilReady(driver);
  }

  beforeAll(async () => {
    driver = await startWebKit();
    await open('');
    doc = readDocument(
      await script<string>('return document.getElementById("tessil-compare-document").content.textContent'),
    );
  });
  const pairOf = (a: string, b: string) => doc.pairs.find((p) => p.a.includes(a) && p.b.includes(b))!;

  afterAll(async () => {
    await driver?.quit();
  });

  it('reads its document and shows the overview', async () => {
    await open('');
    expect(await script<string>('return document.documentElement.dataset.view')).toBe('overview');
    expect(await driver.findElements(By.css('svg.histogram rect.bar'))).toHaveLength(50);
    expect(await driver.findElement(By.css('.facts')).getText()).toContain(formatCommandLine(doc.command_line));
  });

  it('links the fragments across the sides and marks the filter windows', async () => {
    const pair = pairOf('alice.py', 'bob.py');
    await open(`#pair-${pair.rank}`);
    const fragments = pair.evidence!.fragments;
    for (const side of ['a', 'b']) {
      expect(await driver.findElements(By.css(`.pane-${side} [data-fragment][tabindex="0"]`))).toHaveLength(
        fragments.length,
      );
    }
    await driver.findElement(By.css('.pane-a [data-fragment="1"][tabindex="0"]')).click();
    expect(await script<boolean>('return document.activeElement.closest(".pane-b") !== null')).toBe(true);
    expect(await script<string>('return document.activeElement.dataset.fragment')).toBe('1');
    // The windows' dotted underline is drawn (an engine may drop a shorthand it reads differently).
    expect(
      await script<string>('return getComputedStyle(document.querySelector(".pane-a .win")).textDecorationLine'),
    ).toBe('underline');
    expect(await script<string[]>(CONTRAST_PROBLEMS)).toEqual([]);
    await screenshot(driver, 'webkit-pair');
  });

  it('keeps hostile file names and sources as text', async () => {
    await open(`#pair-${pairOf('carol.py', 'dave.py').rank}`);
    expect(await driver.findElements(By.css('img'))).toHaveLength(0);
    expect(await driver.getTitle()).toMatch(/^Comparison report/);
    expect(await script<string>('return document.querySelector(".pane-a .code").textContent')).toContain(
      '</template></script><script>',
    );
  });
});
