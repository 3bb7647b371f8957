#!/usr/bin/env node
// Size and opening time of the compare HTML report at scale, in headless
// chromium and, when there is a display, in the web engine the studio uses
// (WebKitGTK's MiniBrowser through WebKitWebDriver).
// Usage: [xvfb-run -a] node bench/report_open.mjs [BUILD] [REPORT.html...]
//
// Writes synthetic compare documents (201 files with 60 listed pairs, and
// 2,000 files with 1,000 listed pairs: the sizes the report must handle; the
// deployment and options those of the report's fixture, ui/report/fixture/),
// turns each into a report with BUILD/tests/tessil_report_from_document, and
// opens it five times. Any REPORT.html given (e.g. `tessil compare` on a real
// folder) is measured too. Reported per report, medians of five: file size;
// time from navigation to the page's ready mark and first paint; the same for the file with
// its script left out (the browser only parses the page and the data), in
// the same run, and the ratio of the two, which is what the report's own
// script costs; time to open pair 1 (two sources of 46 KB in the synthetic
// reports) and the groups view until painted; and time to re-sort the table.
import { execFileSync, spawn } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const require = createRequire(join(root, 'ui', 'package.json'));
const { Builder, Capabilities } = require('selenium-webdriver');
const chrome = require('selenium-webdriver/chrome');

const build = resolve(process.argv[2] ?? join(root, 'build'));
const extraReports = process.argv.slice(3).map((path) => resolve(path));
const work = join(build, 'report-bench');
mkdirSync(work, { recursive: true });
const RUNS = 5;

// A deterministic pseudo-random stream, so every run measures the same files.
function random(seed) {
  let state = seed >>> 0;
  return () => {
    state = (state * 1664525 + 1013904223) >>> 0;
    return state / 2 ** 32;
  };
}

// One synthetic submission: a few functions of ordinary Python, 3 to 6 KB;
// the first two (pair 1, whose view is timed) near the 64 KiB source limit.
function source(index, next) {
  const lines = [`"""Submission ${index}: utilities."""`, 'import math', ''];
  const functions = index < 2 ? 200 : 10 + Math.floor(next() * 10);
  for (let f = 0; f < functions; f++) {
    const name = `step_${index}_${f}`;
    lines.push('', `def ${name}(values, limit=${f + 1}):`, `    # keep what is below ${f} percent`, '    kept = []');
    lines.push(
      '    for value in values:',
      `        if value * ${f + 2} < limit:`,
      '            kept.append(math.sqrt(value))',
    );
    lines.push(`    return sum(kept) / max(1, len(kept)) + ${(next() * 100).toFixed(2)}`, '');
  }
  return lines.join('\n') + '\n';
}

function lineRanges(text) {
  const starts = [0];
  for (let i = 0; i < text.length; i++) if (text[i] === '\n') starts.push(i + 1);
  return starts;
}

function range(starts, first, last) {
  return { start_byte: starts[first - 1], end_byte: starts[last] - 1, start_line: first, end_line: last };
}

function syntheticDocument(fileCount, pairCount) {
  const next = random(fileCount * 7919 + pairCount);
  const paths = Array.from({ length: fileCount }, (_, i) => `subs/student_${String(i).padStart(5, '0')}/solution.py`);
  const texts = paths.map((_, i) => source(i, next));
  const files = paths.map((path, id) => ({
    id,
    path,
    submission: path,
    bytes: texts[id].length,
    sha256: '0'.repeat(64),
    tokens: Math.floor(texts[id].length / 4),
    lines: texts[id].split('\n').length - 1,
    skip: null,
    decoded_from: null,
    cells: null,
  }));
  const fixture = JSON.parse(readFileSync(join(root, 'ui', 'report', 'fixture', 'document.json'), 'utf-8'));
  const threshold = fixture.summary.threshold;
  const pairs = [];
  const used = new Set();
  for (let rank = 1; rank <= pairCount; rank++) {
    const a = (rank * 2 - 2) % fileCount;
    const b = (rank * 2 - 1 + Math.floor(rank / fileCount)) % fileCount;
    used.add(a).add(b);
    const starts = [lineRanges(texts[a]), lineRanges(texts[b])];
    const lineCount = [starts[0].length - 1, starts[1].length - 1];
    const fragments = Array.from({ length: 12 }, (_, f) => {
      const la = 4 + f * 8;
      const lb = 4 + ((f * 3) % 12) * 8;
      return {
        a: range(starts[0], Math.min(la, lineCount[0] - 6), Math.min(la + 5, lineCount[0])),
        b: range(starts[1], Math.min(lb, lineCount[1] - 6), Math.min(lb + 5, lineCount[1])),
        tokens: 40,
      };
    });
    const windowOf = (side) => {
      const line = 4 + Math.floor(next() * (lineCount[side] - 5));
      const r = range(starts[side], line, line);
      return { window: line * 8, ...r, start_column: 1, end_column: r.end_byte - r.start_byte + 1 };
    };
    const terms = Array.from({ length: 32 }, (_, filter) => {
      const weight = next() - 0.8;
      const aValue = next() * 2;
      const bValue = next() * 2;
      return {
        filter,
        weight,
        a_value: aValue,
        b_value: bValue,
        term: weight * Math.abs(aValue - bValue),
        a: windowOf(0),
        b: windowOf(1),
      };
    });
    const similarity = 1 - rank / (pairCount + 1);
    const modelScore = 1 - rank / (2 * pairCount + 1);
    const logit = Math.log(modelScore / (1 - modelScore));
    const shared = fragments.reduce((sum, f) => sum + f.tokens, 0);
    pairs.push({
      rank,
      a: paths[a],
      b: paths[b],
      similarity,
      class: similarity >= threshold ? 'Similar' : 'Not similar',
      margin: similarity - threshold,
      shared_fingerprints: 60,
      shared_tokens_a: shared,
      shared_tokens_b: shared,
      longest_fragment: fragments[0],
      model_score: modelScore,
      model_logit: logit,
      first: null,
      file_a: a,
      file_b: b,
      file_pairs: [
        { file_a: a, file_b: b, similarity, shared_fingerprints: 60, model_score: modelScore, model_logit: logit },
      ],
      evidence: {
        fragments,
        coverage_a: 0.5,
        coverage_b: 0.5,
        starter_a: [],
        starter_b: [],
        task_forced_a: [],
        task_forced_b: [],
        units_a: [],
        units_b: [],
        model: { bias: logit - terms.reduce((sum, t) => sum + t.term, 0), logit, terms },
      },
    });
  }
  const scored = (fileCount * (fileCount - 1)) / 2;
  const counts = Array.from({ length: 50 }, (_, i) => Math.round((scored * Math.exp(-i / 6)) / 6.5));
  return {
    ...fixture,
    command_line: ['tessil', 'compare', '--format', 'html', 'subs'],
    options: { ...fixture.options, min_similarity: null, top: pairCount, base: [], account: true },
    summary: {
      files: fileCount,
      usable: fileCount,
      skipped: 0,
      skipped_by_reason: {},
      submissions: fileCount,
      empty_submissions: [],
      base_files: 0,
      pairs: scored,
      pairs_sharing_code: scored,
      fingerprints: fileCount * 100,
      task_forced_fingerprints: 0,
      pairs_listed: pairCount,
      pairs_at_or_above_threshold: pairs.filter((p) => p.similarity >= threshold).length,
      pairs_at_or_above_min_similarity: null,
      threshold,
      model_threshold: fixture.summary.model_threshold,
    },
    files,
    base_files: [],
    submissions: paths.map((name) => ({ name, display_name: null, submitted: null, labels: [] })),
    info: null,
    warnings: [],
    histogram: { bins: 50, counts },
    groups: [
      { submissions: pairs.slice(0, 5).flatMap((p) => [p.a, p.b]), pairs: 5, max_similarity: pairs[0].similarity },
    ],
    pairs,
    sources: Object.fromEntries([...used].map((id) => [String(id), texts[id]])),
  };
}

async function startChromium() {
  const options = new chrome.Options();
  options.setChromeBinaryPath(process.env.TESSIL_CHROMIUM ?? '/usr/bin/chromium');
  options.addArguments(
    '--headless=new',
    '--window-size=1400,1000',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    '--disable-quic',
    '--no-first-run',
    '--disable-gpu',
  );
  if (process.getuid?.() === 0) options.addArguments('--no-sandbox');
  return new Builder()
    .forBrowser('chrome')
    .setChromeOptions(options)
    .setChromeService(new chrome.ServiceBuilder(process.env.TESSIL_CHROMEDRIVER ?? '/usr/bin/chromedriver'))
    .build();
}

const WEBKIT_DRIVER = '/usr/bin/WebKitWebDriver';
const MINI_BROWSER = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';
const WEBKIT_PORT = 4471;

// WebKitWebDriver serves on a port of its own; it is stopped with the session.
async function startWebKit() {
  const server = spawn(WEBKIT_DRIVER, [`--port=${WEBKIT_PORT}`], { stdio: 'ignore' });
  await new Promise((done) => setTimeout(done, 1000));
  const capabilities = new Capabilities();
  capabilities.set('browserName', 'MiniBrowser');
  capabilities.set('webkitgtk:browserOptions', { binary: MINI_BROWSER, args: ['--automation'] });
  try {
    const driver = await new Builder()
      .usingServer(`http://127.0.0.1:${WEBKIT_PORT}`)
      .withCapabilities(capabilities)
      .build();
    await driver.manage().window().setRect({ width: 1400, height: 1000 });
    const quit = driver.quit.bind(driver);
    driver.quit = async () => {
      try {
        await quit();
      } finally {
        server.kill();
      }
    };
    return driver;
  } catch (error) {
    server.kill();
    throw error;
  }
}

const median = (values) => [...values].sort((x, y) => x - y)[Math.floor(values.length / 2)];

async function openTimes(driver, path, readyScript) {
  const times = [];
  for (let run = 0; run < RUNS; run++) {
    await driver.get('about:blank');
    await driver.get(pathToFileURL(path).href);
    times.push(await driver.executeScript(readyScript));
  }
  return median(times);
}

// Until the page is ready and its first content is painted (the later of the
// two: nothing of the page is visible before its script has run); an engine
// without paint timing gives the ready mark alone.
const READY = `const paints = (PerformanceObserver.supportedEntryTypes || []).includes('paint');
  return new Promise((done) => { const wait = () => { const mark = performance.getEntriesByName('tessil-report-ready')[0];
  const paint = performance.getEntriesByName('first-contentful-paint')[0];
  if (mark && (paint || !paints)) done(Math.max(mark.startTime, paint ? paint.startTime : 0)); else setTimeout(wait, 5); }; wait(); });`;
const LOADED = 'return performance.getEntriesByType("navigation")[0].loadEventEnd || performance.now();';

async function measure(driver, name, path) {
  const page = readFileSync(path, 'utf-8');
  const reference = join(work, `${name}.reference.html`);
  writeFileSync(reference, page.replace(/<script>[\s\S]*<\/script>/, ''));
  await driver.get(pathToFileURL(path).href);
  await driver.executeScript(READY);
  const refused = await driver.executeScript('return document.querySelector("[role=alert]")?.textContent ?? null');
  if (refused !== null) throw new Error(`${name}: ${refused}`);
  const open = await openTimes(driver, path, READY);
  const bare = await openTimes(driver, reference, LOADED);
  await driver.get(pathToFileURL(path).href);
  await driver.executeScript(READY);
  // Time from a change of view until it is painted, from the overview.
  const viewTime = async (hash) => {
    const times = [];
    for (let run = 0; run < RUNS; run++) {
      await driver.executeScript(
        `location.hash = '#overview'; return new Promise((done) => requestAnimationFrame(done));`,
      );
      times.push(
        await driver.executeScript(`const t0 = performance.now(); location.hash = '${hash}';
        return new Promise((done) => requestAnimationFrame(() => setTimeout(() => done(performance.now() - t0))));`),
      );
    }
    return median(times);
  };
  const pairView = await viewTime('#pair-1');
  const groupsView = await viewTime('#groups');
  await driver.executeScript(`location.hash = '#pairs'; return new Promise((done) => requestAnimationFrame(done));`);
  const sort = await driver.executeScript(`const t0 = performance.now();
    document.querySelector('th[data-key="b"] button').click(); return performance.now() - t0;`);
  const mib = statSync(path).size / 2 ** 20;
  console.log(
    `${name.padEnd(28)} ${mib.toFixed(2).padStart(7)} MiB  open ${open.toFixed(0).padStart(5)} ms  ` +
      `(page and data alone ${bare.toFixed(0)} ms, ratio ${(open / bare).toFixed(2)})  pair view ${pairView.toFixed(0)} ms  ` +
      `groups ${groupsView.toFixed(0)} ms  sort ${sort.toFixed(0)} ms`,
  );
}

const tool = join(build, 'tests', 'tessil_report_from_document');
const reports = [];
for (const [files, pairs] of [
  [201, 60],
  [2000, 1000],
]) {
  const name = `synthetic-${files}-files-${pairs}-pairs`;
  const documentPath = join(work, `${name}.json`);
  writeFileSync(documentPath, JSON.stringify(syntheticDocument(files, pairs)));
  const reportPath = join(work, `${name}.html`);
  execFileSync(tool, [documentPath, reportPath]);
  reports.push([name, reportPath]);
}
for (const path of extraReports) reports.push([path.split('/').pop(), path]);

const engines = [['headless chromium', startChromium]];
if (process.env.DISPLAY && existsSync(WEBKIT_DRIVER) && existsSync(MINI_BROWSER))
  engines.push(['WebKitGTK MiniBrowser', startWebKit]);
else console.log('WebKitGTK: not measured (it needs a display: run under xvfb-run -a)');
for (const [engine, start] of engines) {
  const driver = await start();
  try {
    console.log(`median of ${RUNS} opens in ${engine}, time from navigation until the report is ready and painted`);
    for (const [name, path] of reports) await measure(driver, name, path);
  } finally {
    await driver.quit();
  }
}
