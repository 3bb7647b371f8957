// The HTML report as a reader uses it, in headless Chromium: the report that
// `tessil compare` writes of the fixture class, with the pair view of a
// renamed, reordered copy with its fragments and filter windows, the table's
// sort, filter and search, the keyboard path, hostile names and sources kept
// as text, and not one request besides the file itself; and the page's error
// for a document that is not one it can show.
import { execFileSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { By, Key, type WebDriver, type WebElement } from 'selenium-webdriver';
import type { CompareDocument } from '../src/document';
import { readDocument } from '../src/document_reader';
import { formatCommandLine, formatScore, listingRule } from '../src/format';
import { firstText, submissionInfo } from '../src/submission_info';
import { CONTRAST_PROBLEMS } from './contrast';
import { consoleProblems, fullPageScreenshot, requestsSent, screenshot, startBrowser, waitUntilReady } from './browser';

const fixturePath = process.env['TESSIL_REPORT_FIXTURE'];
const reportTool = process.env['TESSIL_REPORT_TOOL'];
const work = process.env['TESSIL_REPORT_WORK'];
if (!fixturePath || !reportTool || !work)
  throw new Error('TESSIL_REPORT_FIXTURE is not set; run report/browser/run.sh');
const fixtureUrl = pathToFileURL(fixturePath).href;
const fixtureDocument = readFileSync(join(import.meta.dirname, '..', 'fixture', 'document.json'), 'utf-8');

let driver: WebDriver;
/** The document embedded in the fixture report, as the page reads it. */
let doc: CompareDocument;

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

/** The UTF-8 bytes [start, end) of a source, as text, line breaks left out as the marks hold them. */
function sourceBytes(id: number, start: number, end: number): string {
  return Buffer.from(doc.sources[String(id)] ?? '', 'utf-8')
    .subarray(start, end)
    .toString('utf-8')
    .replace(/\r?\n|\r/g, '');
}

/** The listed pair of two submissions whose names hold these. */
function pairOf(a: string, b: string) {
  const pair = doc.pairs.find((p) => p.a.includes(a) && p.b.includes(b));
  if (!pair) throw new Error(`the fixture lists no pair ${a} \u2194 ${b}`);
  return pair;
}

beforeAll(async () => {
  driver = await startBrowser();
  await open(fixtureUrl);
  doc = readDocument(
    await script<string>('return document.getElementById("tessil-compare-document").content.textContent'),
  );
});

afterAll(async () => {
  await driver?.quit();
});

describe('the report that tessil compare writes of the fixture class', () => {
  it('opens on the overview with provenance, skipped files and the histogram', async () => {
    await open(fixtureUrl);
    const facts = await driver.findElement(By.css('.facts')).getText();
    expect(facts).toContain(formatCommandLine(doc.command_line));
    expect(facts).toContain(doc.deployment.artifact_sha256);
    expect(facts).toContain(doc.deployment.vocabulary_digest);
    expect(facts).toContain(listingRule(doc.options));
    expect(facts).toContain(formatScore(doc.summary.threshold));
    const skipped = await driver.findElement(By.xpath("//caption[starts-with(., 'Skipped files')]/..")).getText();
    expect(skipped).toContain('subs/huge.py');
    expect(skipped).toContain('larger than 65536 bytes (TOO_LARGE)');
    expect(await driver.findElements(By.css('svg.histogram rect.bar'))).toHaveLength(50);
    // The bins that start at or above the threshold.
    const above = doc.histogram.counts.filter((_, bin) => bin / doc.histogram.bins >= doc.summary.threshold);
    expect(await driver.findElements(By.css('svg.histogram rect.bar-above'))).toHaveLength(above.length);
    expect(await driver.findElement(By.css('svg.histogram .threshold-label')).getText()).toBe(
      `threshold ${formatScore(doc.summary.threshold)}`,
    );
    await fullPageScreenshot(driver, 'overview');
  });

  it('sorts, filters by similarity and searches by path', async () => {
    await driver.manage().window().setRect({ width: 1400, height: 1000 });
    await open(fixtureUrl, '#pairs');
    const ranks = async () => (await texts('table.pairs tbody tr td:first-child')).map(Number);
    const ranksBy = (order: (x: (typeof doc.pairs)[number], y: (typeof doc.pairs)[number]) => number) =>
      [...doc.pairs].sort((x, y) => order(x, y) || x.rank - y.rank).map((pair) => pair.rank);
    expect(await ranks()).toEqual(doc.pairs.map((pair) => pair.rank));

    const sortBy = async (label: string) =>
      driver
        .findElement(
          By.xpath(`//table[contains(@class,'pairs')]//th//button[starts-with(normalize-space(.), '${label}')]`),
        )
        .click();
    await sortBy('Similarity');
    expect(await ranks()).toEqual(ranksBy((x, y) => y.similarity - x.similarity));
    const header = driver.findElement(By.css('th[data-key="similarity"]'));
    expect(await header.getAttribute('aria-sort')).toBe('descending');
    await sortBy('Similarity');
    expect(await ranks()).toEqual(ranksBy((x, y) => x.similarity - y.similarity));
    await sortBy('Model score');
    expect(await ranks()).toEqual(ranksBy((x, y) => y.model_score - x.model_score));
    await sortBy('Submission B');
    expect(await ranks()).toEqual(ranksBy((x, y) => (x.b < y.b ? -1 : x.b > y.b ? 1 : 0)));

    const minSimilarity = driver.findElement(By.id('min-similarity'));
    await minSimilarity.clear();
    await minSimilarity.sendKeys('0.3');
    expect((await ranks()).sort((x, y) => x - y)).toEqual(
      doc.pairs.filter((pair) => pair.similarity >= 0.3).map((pair) => pair.rank),
    );
    await minSimilarity.clear();
    await minSimilarity.sendKeys('0');
    await driver.findElement(By.id('path-search')).sendKeys('CAROL');
    const carols = doc.pairs.filter((pair) => `${pair.a} ${pair.b}`.includes('carol')).map((pair) => pair.rank);
    expect(carols.length).toBeGreaterThan(1);
    expect((await ranks()).sort((x, y) => x - y)).toEqual(carols);
    expect(await driver.findElement(By.css('.pager-status')).getText()).toContain(
      `Pairs 1\u2013${carols.length} of ${carols.length}`,
    );
    await screenshot(driver, 'pairs');
  });

  it('leads from a group to the pairs of one of its submissions', async () => {
    await open(fixtureUrl, '#groups');
    const headings = await texts('.group h3');
    expect(headings).toHaveLength(doc.groups.length);
    doc.groups.forEach((group, index) =>
      expect(headings[index]).toContain(
        `Group ${index + 1}: ${group.submissions.length} submissions, ${group.pairs} pair`,
      ),
    );
    await screenshot(driver, 'groups');
    await driver.findElement(By.xpath("//ul[@class='members']//button[.='subs/bob.py']")).click();
    await driver.wait(async () => (await script<string>('return location.hash')) === '#pairs', 5000);
    expect(await driver.findElement(By.id('path-search')).getAttribute('value')).toBe('subs/bob.py');
    expect((await texts('table.pairs tbody tr td:first-child')).map(Number).sort((x, y) => x - y)).toEqual(
      doc.pairs.filter((pair) => pair.a === 'subs/bob.py' || pair.b === 'subs/bob.py').map((pair) => pair.rank),
    );
  });

  it('shows the fragments of a renamed, reordered copy linked between the sides', async () => {
    const pair = pairOf('alice.py', 'bob.py');
    await open(fixtureUrl, `#pair-${pair.rank}`);
    const fragments = pair.evidence!.fragments;
    expect(fragments.length).toBeGreaterThan(2);
    for (const side of ['a', 'b']) {
      const starts = await driver.findElements(By.css(`.pane-${side} [data-fragment][tabindex="0"]`));
      expect(starts).toHaveLength(fragments.length);
    }
    // Each fragment's marked text is exactly its byte range of the source, on both sides.
    for (const [index, fragment] of fragments.entries()) {
      await driver.findElement(By.css(`.pane-a [data-fragment="${index}"][tabindex="0"]`)).click();
      expect(await markedText('.pane-a .frag.active')).toBe(
        sourceBytes(pair.file_a, fragment.a.start_byte, fragment.a.end_byte),
      );
      expect(await markedText('.pane-b .frag.active')).toBe(
        sourceBytes(pair.file_b, fragment.b.start_byte, fragment.b.end_byte),
      );
    }
    // The fragment in A's best_student is in B's top_pupil, which comes first in B: the other side
    // takes the focus, scrolled into view.
    const index = fragments.findIndex((fragment) =>
      sourceBytes(pair.file_a, fragment.a.start_byte, fragment.a.end_byte).includes('in sorted(marks.items()):'),
    );
    expect(index).toBeGreaterThan(0);
    expect(fragments[index]!.b.start_line).toBeLessThan(fragments[index - 1]!.b.start_line);
    await driver.findElement(By.css(`.pane-a [data-fragment="${index}"][tabindex="0"]`)).click();
    const focused = await activeElement();
    expect(await attribute(focused, 'data-fragment')).toBe(String(index));
    expect(await script<boolean>('return document.activeElement.closest(".pane-b") !== null')).toBe(true);
    expect(await markedText('.pane-b .frag.active')).toContain('in sorted(scores.items()):');
    expect(
      await script<boolean>(
        `const e = document.activeElement, box = e.closest('.code').getBoundingClientRect(), r = e.getBoundingClientRect();
       return r.top >= box.top && r.bottom <= box.bottom;`,
      ),
    ).toBe(true);
    // Starter code is greyed and never a fragment; code forced by the task has its own colour, and
    // since the two files are nearly the same as a whole, the fragments take it in as well.
    expect(await markedText('.pane-a .starter')).toContain('def parse_line(line):');
    expect(await driver.findElements(By.css('.starter.frag'))).toHaveLength(0);
    expect(pair.evidence!.task_forced_a.length).toBeGreaterThan(0);
    expect(await markedText('.pane-a .forced')).toContain('print("---------- -----")');
    expect(await markedText('.pane-b .forced')).toContain('print("---------- -----")');
    expect(await markedText('.pane-a .forced.frag')).toContain('print("---------- -----")');
    expect(await driver.findElements(By.css('.forced.starter'))).toHaveLength(0);
    const facts = await driver.findElement(By.css('.pair-facts')).getText();
    expect(facts).toContain(`Similarity\n${formatScore(pair.similarity)} (Similar)`);
    expect(facts).toContain(`Model score\n${formatScore(pair.model_score)}`);
    expect(facts).toContain(`Shared tokens of A\n${pair.shared_tokens_a}`);
    await screenshot(driver, 'pair-fragment');
  });

  it('marks the window of each filter in both files with its exact term', async () => {
    // A pair with a filter that peaks in both files and one that peaks in one only.
    type Term = NonNullable<NonNullable<(typeof doc.pairs)[number]['evidence']>['model']>['terms'][number];
    const peaks = (term: Term) => Number(term.a !== null) + Number(term.b !== null);
    const pair = doc.pairs.find((p) =>
      [2, 1].every((count) => p.evidence?.model?.terms.some((t) => peaks(t) === count)),
    );
    if (!pair) throw new Error('the fixture lists no pair with a filter peaking in one file only');
    await open(fixtureUrl, `#pair-${pair.rank}`);
    const model = pair.evidence!.model!;
    const terms = model.terms;
    const rows = await driver.findElements(By.css('table.terms tbody tr'));
    expect(rows).toHaveLength(32);
    const chosen = [2, 1].map((count) => terms.find((term) => peaks(term) === count));
    for (const term of chosen) {
      await driver.findElement(By.xpath(`//button[@aria-label='Show the windows of filter ${term!.filter}']`)).click();
      for (const side of ['a', 'b'] as const) {
        const window = term![side];
        const expected =
          window === null
            ? ''
            : sourceBytes(side === 'a' ? pair.file_a : pair.file_b, window.start_byte, window.end_byte);
        expect((await markedText(`.pane-${side} .win-active`)).replace(/\n/g, '')).toBe(expected);
      }
      expect(await driver.findElement(By.css('.selection-status')).getText()).toContain(`Filter ${term!.filter}: term`);
    }
    // A gutter mark in the source marks the windows of the filter it names.
    const mark = await driver.findElement(By.css('.pane-b .wm[data-term]'));
    const marked = terms[Number(await mark.getAttribute('data-term'))]!;
    await mark.click();
    expect(await driver.findElement(By.css('.selection-status')).getText()).toContain(`Filter ${marked.filter}: term`);
    expect(await markedText('.pane-b .win-active')).toBe(
      sourceBytes(pair.file_b, marked.b!.start_byte, marked.b!.end_byte),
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
    expect(logit).toBe(Number(model.logit.toFixed(5)));
    expect(model.logit).toBe(pair.model_logit);
    expect(Math.abs(bias! + sum! - logit!)).toBeLessThan(2e-5);
  });

  it('names the students, says who handed in first and filters by label', async () => {
    const info = submissionInfo(doc);
    await open(fixtureUrl, '#pairs');
    const ranks = async () => (await texts('table.pairs tbody tr td:first-child')).map(Number);
    const students = await texts('table.pairs td .student');
    expect(students).toContain('Alice Martin');
    // A name from the CSV that looks like markup stays text.
    expect(students).toContain('<b>Carol</b> Nguyen');
    expect(await driver.findElements(By.css('table.pairs b'))).toHaveLength(0);
    const firsts = await texts('table.pairs tbody tr td:nth-last-child(2)');
    expect(firsts).toEqual(doc.pairs.map((pair) => firstText(pair)));

    const late = (name: string) => info.of(name)?.labels.includes('late') ?? false;
    await driver.findElement(By.css('#label-filter option[value="late"]')).click();
    expect(await ranks()).toEqual(doc.pairs.filter((pair) => late(pair.a) || late(pair.b)).map((pair) => pair.rank));
    // The search finds a student by name too.
    await driver.findElement(By.id('path-search')).sendKeys('lefèvre');
    // (Bob Lefèvre is late, so the label leaves all of his pairs.)
    expect(await ranks()).toEqual(
      doc.pairs.filter((pair) => [pair.a, pair.b].includes('subs/bob.py')).map((pair) => pair.rank),
    );
    await screenshot(driver, 'pairs-labelled');

    const pair = pairOf('alice.py', 'bob.py');
    await open(fixtureUrl, `#pair-${pair.rank}`);
    expect(await driver.findElement(By.css('h2#view-title')).getText()).toContain('Alice Martin subs/alice.py');
    expect(await driver.findElement(By.css('.handed-in')).getText()).toContain(firstText(pair));
  });

  it('shows a notebook by its cells, and its places as cell and line', async () => {
    const pair = pairOf('erin.py', 'frank.ipynb');
    const notebook = doc.files[pair.file_b]!;
    await open(fixtureUrl, `#pair-${pair.rank}`);
    expect(await texts('.pane-b .cell-head')).toEqual(notebook.cells!.map((cell) => `cell ${cell.cell}`));
    expect(await texts('.pane-a .cell-head')).toEqual([]);
    const listed = await texts('.fragment-list button');
    expect(listed).toHaveLength(pair.evidence!.fragments.length);
    for (const text of listed) expect(text).toMatch(/\u2194 B cell \d+, lines? \d+/);
    // Each line number is the line in its cell: every cell counts from 1.
    const numbers = await script<string[]>(
      `return [...document.querySelectorAll('.pane-b .code > *')].map((e) => e.classList.contains('cell-head') ? '|' : e.querySelector('.ln').textContent)`,
    );
    expect(
      numbers
        .join(' ')
        .split('|')
        .slice(1)
        .map((run) => run.trim().split(' ')[0]),
    ).toEqual(notebook.cells!.map(() => '1'));
    // A filter's window in the notebook is placed in its cell.
    const inB = pair.evidence!.model!.terms.find((term) => term.b !== null)!;
    const row = await driver.findElement(
      By.xpath(`//table[contains(@class,'terms')]//tr[.//button[.='Filter ${inB.filter}']]`),
    );
    expect(await row.getText()).toMatch(/cell \d+, \d+:\d+/);
    await screenshot(driver, 'pair-notebook');
  });

  it('shows the warnings and the decoded files on the overview', async () => {
    await open(fixtureUrl);
    expect(doc.warnings.length).toBeGreaterThan(0);
    expect(await texts('.warnings li')).toEqual(doc.warnings);
    const decoded = doc.files.filter((file) => file.decoded_from !== null);
    expect(decoded.map((file) => file.path)).toEqual(['subs/latin1.py']);
    expect(await driver.findElement(By.xpath("//p[@id='decoded-files']/..")).getText()).toContain(
      'subs/latin1.py (windows-1252)',
    );
    await go('#files');
    expect(await texts('table.files td.path')).toContain('subs/late.zip!/gina.py');
  });

  it('lists the matched units and marks a unit and its match in the sources', async () => {
    const pair = pairOf('alice.py', 'bob.py');
    const { units_a: unitsA, units_b: unitsB } = pair.evidence!;
    await open(fixtureUrl, `#pair-${pair.rank}`);
    expect(await driver.findElements(By.css('table.units tbody tr'))).toHaveLength(unitsA.length + unitsB.length);
    // A's load_marks is matched with B's read_scores, which sits elsewhere in B.
    const index = unitsA.findIndex((unit) => unit.name === 'load_marks');
    const match = unitsB[unitsA[index]!.match]!;
    expect(match.name).toBe('read_scores');
    await driver
      .findElements(By.css('table.units:first-of-type tbody tr td:first-child button'))
      .then((b) => b[index]!.click());
    expect(await markedText('.pane-a .unit-active')).toBe(
      sourceBytes(pair.file_a, unitsA[index]!.span.start_byte, unitsA[index]!.span.end_byte),
    );
    expect(await markedText('.pane-b .unit-active')).toBe(
      sourceBytes(pair.file_b, match.span.start_byte, match.span.end_byte),
    );
    expect(await driver.findElement(By.css('.selection-status')).getText()).toContain('read_scores');
  });

  it('keeps hostile file names and sources as text', async () => {
    const pair = pairOf('carol.py', 'dave.py');
    await open(fixtureUrl, `#pair-${pair.rank}`);
    // Shown quoted, as every format shows a name with a '"' in it.
    expect(pair.a).toBe('"subs/<img src=x onerror=\\"document.title=1\\">carol.py"');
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
    const pair = pairOf('alice.py', 'bob.py');
    for (const hash of ['#overview', '#pairs', '#groups', '#files', `#pair-${pair.rank}`]) {
      await open(fixtureUrl, hash);
      expect({ hash, problems: await script<string[]>(CONTRAST_PROBLEMS) }).toEqual({ hash, problems: [] });
    }
    // Each fragment chosen in turn (its tint deepens), then a filter's windows.
    for (const index of pair.evidence!.fragments.keys()) {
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

describe('a report whose document the page cannot show', () => {
  /** The report of the fixture document spoilt by `spoil`, written by the report tool. */
  function spoiltReport(name: string, spoil: (document: Record<string, unknown>) => void): string {
    const document = JSON.parse(fixtureDocument) as Record<string, unknown>;
    spoil(document);
    const json = join(work!, `${name}.json`);
    const html = join(work!, `${name}.html`);
    writeFileSync(json, JSON.stringify(document));
    execFileSync(reportTool!, [json, html]);
    return pathToFileURL(html).href;
  }

  it.each([
    [
      'a similarity out of range',
      (d: Record<string, unknown>) => ((d['pairs'] as { similarity: number }[])[0]!.similarity = 2),
      'The embedded comparison document is malformed at pairs[0].similarity: expected a number from 0 to 1, found 2.',
    ],
    [
      'another schema version',
      (d: Record<string, unknown>) => (d['schema_version'] = 3),
      'The embedded comparison document is of schema version 3; this page reads version 2.',
    ],
  ])('says so on the page for %s, and fetches nothing', async (name, spoil, message) => {
    const url = spoiltReport(name.replaceAll(' ', '-'), spoil);
    await requestsSent(driver);
    await consoleProblems(driver);
    await open(url);
    expect(await driver.findElement(By.css('[role="alert"]')).getText()).toBe(
      `This report cannot be shown: ${message}`,
    );
    const requested = await requestsSent(driver);
    expect(requested.filter((sent) => sent.replace(/#.*$/, '') !== url && sent !== 'about:blank')).toEqual([]);
    expect(await consoleProblems(driver)).toEqual([]);
  });
});
