// The HTML report as a reader uses it, in headless Chromium: the pair view of
// a renamed, reordered copy with its fragments and filter windows, the table's
// sort, filter and search, the keyboard path, hostile names and sources kept
// as text, and not one request besides the file itself.
import { readFileSync } from 'node:fs';
import { pathToFileURL } from 'node:url';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { By, Key, type WebDriver, type WebElement } from 'selenium-webdriver';
import type { CompareDocument } from '../src/document';
import { CONTRAST_PROBLEMS } from './contrast';
import { consoleProblems, fullPageScreenshot, requestsSent, screenshot, startBrowser, waitUntilReady } from './browser';

const fixturePath = process.env['TESSIL_REPORT_FIXTURE'];
const fixtureDocument = process.env['TESSIL_REPORT_FIXTURE_DOCUMENT'];
if (!fixturePath || !fixtureDocument) throw new Error('TESSIL_REPORT_FIXTURE is not set; run report/browser/run.sh');
const fixtureUrl = pathToFileURL(fixturePath).href;
const doc = JSON.parse(readFileSync(fixtureDocument, 'utf-8')) as CompareDocument;

let driver: WebDriver;

/** Loads the report afresh (a change of fragment alone would keep the page). */
async function open(url: string, hash = ''): Promise<void> {
  await driver.get('about:blank');
  await driver.get(`${url}${hash}`);
  await waitUntilReady(driver);
}

async function go(hash: string): Promise<void> {
  await driver.executeScript(`location.hash = ${JSON.stringify(hash)}`);
  await driver.wait(async () => (await driver.executeScript('return location.hash')) === hash, 5000);
}

/** The text of every element matching `selector`, end to end, as the DOM holds it. */
const markedText = (selector: string) =>
  driver.executeScript<string>(
    `return [...document.querySelectorAll(${JSON.stringify(selector)})].map((e) => e.textContent).join('')`,
  );
const texts = async (selector: string) =>
  Promise.all((await driver.findElements(By.css(selector))).map((e) => e.getText()));
const activeElement = () => driver.switchTo().activeElement();
const attribute = async (element: WebElement, name: string) => element.getAttribute(name);
const script = <T>(code: string, ...args: unknown[]) => driver.executeScript<T>(code, ...args);

/** The UTF-8 bytes [start, end) of a source, as text. */
function sourceBytes(id: number, start: number, end: number): string {
  return Buffer.from(doc.sources[String(id)] ?? '', 'utf-8')
    .subarray(start, end)
    .toString('utf-8');
}

beforeAll(async () => {
  driver = await startBrowser();
});

afterAll(async () => {
  await driver?.quit();
});

describe('the report of the fixture document', () => {
  it('opens on the overview with provenance, skipped files and the histogram', async () => {
    await open(fixtureUrl);
    const facts = await driver.findElement(By.css('.facts')).getText();
    expect(facts).toContain('tessil compare --format html --base starter.py subs');
    expect(facts).toContain('ab'.repeat(32));
    expect(facts).toContain('cd'.repeat(32));
    expect(facts).toContain('every pair scoring at least 0.5178; at least the 50 highest; at most 1,000');
    expect(facts).toContain('0.5178');
    const skipped = await driver.findElement(By.xpath("//caption[starts-with(., 'Skipped files')]/..")).getText();
    expect(skipped).toContain('subs/huge.py');
    expect(skipped).toContain('larger than 65536 bytes (TOO_LARGE)');
    expect(skipped).toContain('not UTF-8 at byte 12 (NOT_UTF8)');
    expect(await driver.findElements(By.css('svg.histogram rect.bar'))).toHaveLength(50);
    // Bins 26 to 49 start at or above 0.5178; bin 25 ([0.50, 0.52)) holds the threshold.
    expect(await driver.findElements(By.css('svg.histogram rect.bar-above'))).toHaveLength(24);
    expect(await driver.findElement(By.css('svg.histogram .threshold-label')).getText()).toBe('threshold 0.5178');
    await fullPageScreenshot(driver, 'overview');
  });

  it('sorts, filters by score and searches by path', async () => {
    await driver.manage().window().setRect({ width: 1400, height: 1000 });
    await open(fixtureUrl, '#pairs');
    const ranks = async () => (await texts('table.pairs tbody tr td:first-child')).map(Number);
    expect(await ranks()).toEqual([1, 2, 3]);

    const sortBy = async (label: string) =>
      driver
        .findElement(
          By.xpath(`//table[contains(@class,'pairs')]//th//button[starts-with(normalize-space(.), '${label}')]`),
        )
        .click();
    await sortBy('Score');
    expect(await ranks()).toEqual([1, 2, 3]);
    const scoreHeader = driver.findElement(By.css('th[data-key="score"]'));
    expect(await scoreHeader.getAttribute('aria-sort')).toBe('descending');
    await sortBy('Score');
    expect(await ranks()).toEqual([3, 2, 1]);
    await sortBy('Submission B');
    expect(await ranks()).toEqual([1, 2, 3].sort((x, y) => (doc.pairs[x - 1]!.b < doc.pairs[y - 1]!.b ? -1 : 1)));

    const minScore = driver.findElement(By.id('min-score'));
    await minScore.clear();
    await minScore.sendKeys('0.5');
    expect(await ranks()).toEqual([1]);
    await minScore.clear();
    await minScore.sendKeys('0');
    await driver.findElement(By.id('path-search')).sendKeys('CAROL');
    expect((await ranks()).sort()).toEqual([2, 3]);
    expect(await driver.findElement(By.css('.pager-status')).getText()).toContain('Pairs 1\u20132 of 2');
    await screenshot(driver, 'pairs');
  });

  it('leads from a group to the pairs of one of its submissions', async () => {
    await open(fixtureUrl, '#groups');
    expect(await texts('.group h3')).toEqual([
      expect.stringContaining('Group 1: 2 submissions, 1 pair at or above the threshold'),
    ]);
    await screenshot(driver, 'groups');
    await driver.findElement(By.xpath("//ul[@class='members']//button[.='subs/bob.py']")).click();
    await driver.wait(async () => (await script<string>('return location.hash')) === '#pairs', 5000);
    expect(await driver.findElement(By.id('path-search')).getAttribute('value')).toBe('subs/bob.py');
    expect((await texts('table.pairs tbody tr td:first-child')).sort()).toEqual(['1', '3']);
  });

  it('shows the fragments of a renamed, reordered copy linked between the sides', async () => {
    await open(fixtureUrl, '#pair-1');
    const pair = doc.pairs[0]!;
    const fragments = pair.evidence!.fragments;
    for (const side of ['a', 'b']) {
      const starts = await driver.findElements(By.css(`.pane-${side} [data-fragment][tabindex="0"]`));
      expect(starts).toHaveLength(fragments.length);
    }
    // Fragment 2 of A (average) is the third function of B (mean_of), not the second.
    const fragment = fragments[1]!;
    await driver.findElement(By.css('.pane-a [data-fragment="1"][tabindex="0"]')).click();
    const focused = await activeElement();
    expect(await attribute(focused, 'data-fragment')).toBe('1');
    expect(await script<boolean>('return document.activeElement.closest(".pane-b") !== null')).toBe(true);
    const activeB = await markedText('.pane-b .frag.active');
    expect(activeB).toBe(sourceBytes(pair.file_b, fragment.b.start_byte, fragment.b.end_byte).replace(/\n/g, ''));
    expect(activeB).toContain('def mean_of(numbers):');
    expect(
      await script<boolean>(
        `const e = document.activeElement, box = e.closest('.code').getBoundingClientRect(), r = e.getBoundingClientRect();
       return r.top >= box.top && r.bottom <= box.bottom;`,
      ),
    ).toBe(true);
    // Starter code is greyed and is no fragment.
    expect(await markedText('.pane-a .starter')).toContain('def parse_line(line):');
    expect(await driver.findElements(By.css('.starter.frag'))).toHaveLength(0);
    await screenshot(driver, 'pair-fragment');
  });

  it('marks the window of each filter in both files with its exact term', async () => {
    await open(fixtureUrl, '#pair-2');
    const pair = doc.pairs[1]!;
    const terms = pair.evidence!.model.terms;
    const rows = await driver.findElements(By.css('table.terms tbody tr'));
    expect(rows).toHaveLength(32);
    for (const index of [0, 7, 31]) {
      const term = terms[index]!;
      await driver.findElement(By.xpath(`//button[@aria-label='Show the windows of filter ${term.filter}']`)).click();
      for (const side of ['a', 'b'] as const) {
        const window = term[side];
        const marked = await markedText(`.pane-${side} .win-active`);
        const expected =
          window === null
            ? ''
            : sourceBytes(side === 'a' ? pair.file_a : pair.file_b, window.start_byte, window.end_byte);
        expect(marked.replace(/\n/g, '')).toBe(expected.replace(/\n/g, ''));
      }
      expect(await driver.findElement(By.css('.selection-status')).getText()).toContain(`Filter ${term.filter}: term`);
    }
    // A gutter mark in the source marks the windows of the filter it names.
    const mark = await driver.findElement(By.css('.pane-b .wm[data-term]'));
    const marked = terms[Number(await mark.getAttribute('data-term'))]!;
    await mark.click();
    expect(await driver.findElement(By.css('.selection-status')).getText()).toContain(`Filter ${marked.filter}: term`);
    expect(await markedText('.pane-b .win-active')).toBe(
      sourceBytes(pair.file_b, marked.b!.start_byte, marked.b!.end_byte).replace(/\n/g, ''),
    );

    await driver.findElement(By.xpath("//button[.='Largest terms first']")).click();
    const largest = terms.reduce((best, term) => (Math.abs(term.term) > Math.abs(best.term) ? term : best));
    expect(await driver.findElement(By.css('table.terms tbody tr:first-child button')).getText()).toBe(
      `Filter ${largest.filter}`,
    );
    const caption = await driver.findElement(By.css('table.terms caption')).getText();
    const [bias, sum, logit] = [...caption.replaceAll('\u2212', '-').matchAll(/[+-]\d+\.\d+/g)].map((m) =>
      Number(m[0]),
    );
    expect(caption).toMatch(/^Bias .* \+ sum of terms .* = logit .*$/);
    expect(logit).toBe(Number(pair.logit.toFixed(5)));
    expect(Math.abs(bias! + sum! - logit!)).toBeLessThan(2e-5);
  });

  it('keeps hostile file names and sources as text', async () => {
    await open(fixtureUrl, '#pair-2');
    const pair = doc.pairs[1]!;
    expect(await driver.findElements(By.css('img'))).toHaveLength(0);
    expect(await driver.findElements(By.css('script'))).toHaveLength(1);
    expect(
      await script<number>('return document.getElementById("tessil-compare-document").content.childElementCount'),
    ).toBe(0);
    expect(await driver.getTitle()).toMatch(/^Comparison report/);
    const code = await script<string>('return document.querySelector(".pane-a .code").textContent');
    expect(code).toContain('BANNER = "</template></script><script>document.title = \\"owned\\"</script>"');
    expect(code).toContain('<img src=\\"http://127.0.0.1:9/x.png\\" onerror=');
    expect(code).toContain('line\u2028separator and paragraph\u2029separator');
    expect(await driver.findElement(By.css('h2#view-title')).getText()).toContain(pair.a);
    await go('#files');
    expect(await texts('table.files td.path')).toContain(pair.a);
    await screenshot(driver, 'files');
  });

  it('keeps every text at WCAG AA contrast in every view', async () => {
    for (const hash of ['#overview', '#pairs', '#groups', '#files', '#pair-1']) {
      await open(fixtureUrl, hash);
      expect({ hash, problems: await script<string[]>(CONTRAST_PROBLEMS) }).toEqual({ hash, problems: [] });
    }
    // Each fragment chosen in turn (its tint deepens), then a filter's windows.
    for (const index of doc.pairs[0]!.evidence!.fragments.keys()) {
      await driver.findElement(By.css(`.pane-a [data-fragment="${index}"][tabindex="0"]`)).click();
      expect({ index, problems: await script<string[]>(CONTRAST_PROBLEMS) }).toEqual({ index, problems: [] });
    }
    await driver.findElement(By.xpath("//button[@aria-label='Show the windows of filter 0']")).click();
    expect(await script<string[]>(CONTRAST_PROBLEMS)).toEqual([]);
  });

  it('can be used with the keyboard alone', async () => {
    await open(fixtureUrl, '#pairs');
    await driver.actions().sendKeys(Key.TAB).perform();
    expect(await script<string>('return document.activeElement.outerHTML')).toContain('Skip to the report');
    await driver.actions().sendKeys(Key.ENTER).perform();
    expect(await attribute(await activeElement(), 'id')).toBe('view-title');
    expect(await script<string>('return location.hash')).toBe('#pairs');
    let reached = '';
    for (let i = 0; i < 40 && !reached.startsWith('Open pair 1'); i++) {
      await driver.actions().sendKeys(Key.TAB).perform();
      reached = (await attribute(await activeElement(), 'aria-label')) ?? '';
    }
    expect(reached).toMatch(/^Open pair 1/);
    await driver.actions().sendKeys(Key.ENTER).perform();
    await driver.wait(
      async () => (await script<string>('return document.documentElement.dataset.view')) === 'pair',
      5000,
    );
    expect(await attribute(await activeElement(), 'id')).toBe('view-title');

    // Tab into source A's first fragment, Enter goes to its match in B and back.
    for (let i = 0; i < 40 && (await attribute(await activeElement(), 'data-fragment')) === null; i++) {
      await driver.actions().sendKeys(Key.TAB).perform();
    }
    expect(await script<boolean>('return document.activeElement.closest(".pane-a") !== null')).toBe(true);
    const fragment = await attribute(await activeElement(), 'data-fragment');
    await driver.actions().sendKeys(Key.ENTER).perform();
    expect(await script<boolean>('return document.activeElement.closest(".pane-b") !== null')).toBe(true);
    expect(await attribute(await activeElement(), 'data-fragment')).toBe(fragment);
    await driver.actions().sendKeys(Key.SPACE).perform();
    expect(await script<boolean>('return document.activeElement.closest(".pane-a") !== null')).toBe(true);
  });

  it('prints without its controls and with whole sources', async () => {
    await open(fixtureUrl, '#pair-1');
    const chromium = driver as unknown as { sendDevToolsCommand(command: string, params: object): Promise<void> };
    await chromium.sendDevToolsCommand('Emulation.setEmulatedMedia', { media: 'print' });
    expect(await driver.findElement(By.css('.sections')).isDisplayed()).toBe(false);
    expect(await script<string>('return getComputedStyle(document.querySelector(".code")).maxHeight')).toBe('none');
    await fullPageScreenshot(driver, 'pair-print');
    await chromium.sendDevToolsCommand('Emulation.setEmulatedMedia', { media: '' });
  });

  it('sent no request besides the file itself, and broke no rule of its policy', async () => {
    const requested = await requestsSent(driver);
    expect(requested).toContain(fixtureUrl);
    expect(requested.filter((url) => url.replace(/#.*$/, '') !== fixtureUrl && url !== 'about:blank')).toEqual([]);
    expect(await consoleProblems(driver)).toEqual([]);

    // The recorder does see a page's requests: a picture asked for by a page without the policy.
    await driver.get('about:blank');
    await script("new Image().src = 'file:///nonexistent/probe.png'");
    await driver.sleep(300);
    expect(await requestsSent(driver)).toContain('file:///nonexistent/probe.png');
    await consoleProblems(driver);
  });
});

const realPath = process.env['TESSIL_REPORT_REAL'];

describe.runIf(realPath !== undefined)('the report that tessil compare writes', () => {
  const realUrl = pathToFileURL(realPath ?? '').href;

  it('shows the fragments and filter windows of the renamed, reordered copy, on the source text', async () => {
    await driver.manage().window().setRect({ width: 1400, height: 1000 });
    await open(realUrl);
    const real = await script<CompareDocument>(
      'return JSON.parse(document.getElementById("tessil-compare-document").content.textContent)',
    );
    expect(real.kind).toBe('tessil-compare');
    const pair = real.pairs.find((p) => p.a === 'subs/alice.py' && p.b === 'subs/bob.py');
    expect(pair).toBeDefined();
    const fragments = pair!.evidence!.fragments;
    expect(fragments.length).toBeGreaterThan(0);
    await go(`#pair-${pair!.rank}`);
    await driver.findElement(By.css('.pane-a .code'));
    for (const side of ['a', 'b'] as const) {
      expect(await driver.findElements(By.css(`.pane-${side} [data-fragment][tabindex="0"]`))).toHaveLength(
        fragments.length,
      );
      expect((await driver.findElements(By.css(`.pane-${side} .win`))).length).toBeGreaterThan(0);
    }
    expect(await driver.findElements(By.css('table.terms tbody tr'))).toHaveLength(32);
    // Each fragment's marked text is exactly its byte range of the source.
    const bytes = (id: number, start: number, end: number) =>
      Buffer.from(real.sources[String(id)] ?? '', 'utf-8')
        .subarray(start, end)
        .toString('utf-8')
        .replace(/\r?\n|\r/g, '');
    for (const [index, fragment] of fragments.entries()) {
      await driver.findElement(By.css(`.pane-a [data-fragment="${index}"][tabindex="0"]`)).click();
      expect(await markedText('.pane-a .frag.active')).toBe(
        bytes(pair!.file_a, fragment.a.start_byte, fragment.a.end_byte),
      );
      expect(await markedText('.pane-b .frag.active')).toBe(
        bytes(pair!.file_b, fragment.b.start_byte, fragment.b.end_byte),
      );
      expect(await script<boolean>('return document.activeElement.closest(".pane-b") !== null')).toBe(true);
    }
    await screenshot(driver, 'real-pair');
  });

  it('lists the hostile file name as text and fetches nothing', async () => {
    await open(realUrl, '#files');
    expect(await texts('table.files td.path')).toContain('subs/<img src=x onerror=alert(1)>.py');
    expect(await driver.findElements(By.css('img'))).toHaveLength(0);
    const requested = await requestsSent(driver);
    expect(requested).toContain(realUrl);
    expect(requested.filter((url) => ![fixtureUrl, realUrl, 'about:blank'].includes(url.replace(/#.*$/, '')))).toEqual(
      [],
    );
    expect(await consoleProblems(driver)).toEqual([]);
  });
});
