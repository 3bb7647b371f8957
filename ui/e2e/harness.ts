// The pieces of an end-to-end session: a WebKitWebDriver on a loopback port, a session
// that launches the program under test, screenshots, and the native file dialog.
import { type ChildProcess, execFile, spawn } from 'node:child_process';
import { chmodSync, copyFileSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { createServer } from 'node:net';
import { dirname, join } from 'node:path';
import { promisify } from 'node:util';
import { Builder, By, until, type WebDriver, type WebElement } from 'selenium-webdriver';

const run = promisify(execFile);

export const WAIT_MS = 20_000;

function requiredEnv(name: string): string {
  const value = process.env[name];
  if (value === undefined || value === '') throw new Error(`${name} is not set; run e2e/run.sh`);
  return value;
}

export const programPath = () => requiredEnv('TESSIL_E2E_BINARY');

const scratchFolders: string[] = [];

/** A new temporary folder, removed by `removeScratchFolders`. */
export function scratchFolder(prefix: string): string {
  const folder = mkdtempSync(join(tmpdir(), `tessil-e2e-${prefix}-`));
  scratchFolders.push(folder);
  return folder;
}

/** Removes every folder made by `scratchFolder`. */
export function removeScratchFolders(): void {
  for (const folder of scratchFolders.splice(0)) rmSync(folder, { recursive: true, force: true });
}
export const outputDir = () => requiredEnv('TESSIL_E2E_OUT');

async function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const address = server.address();
      server.close(() => {
        if (address === null || typeof address === 'string') reject(new Error('no port'));
        else resolve(address.port);
      });
    });
  });
}

async function waitForDriver(port: number): Promise<void> {
  const deadline = Date.now() + WAIT_MS;
  while (Date.now() < deadline) {
    try {
      const response = await fetch(`http://127.0.0.1:${port}/status`);
      if (response.ok) return;
    } catch {
      // Not listening yet.
    }
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  throw new Error('WebKitWebDriver did not start');
}

export interface Session {
  readonly driver: WebDriver;
  close(): Promise<void>;
}

/** Starts WebKitWebDriver and a session that launches `binary` with automation on. */
export async function startSession(binary: string): Promise<Session> {
  const port = await freePort();
  const webdriver: ChildProcess = spawn('WebKitWebDriver', [`--port=${port}`, '--host=127.0.0.1'], {
    stdio: 'ignore',
  });
  try {
    await waitForDriver(port);
    const driver = await new Builder()
      .usingServer(`http://127.0.0.1:${port}`)
      .withCapabilities({
        browserName: 'tessil-studio',
        'webkitgtk:browserOptions': { binary, args: ['--automation'] },
      })
      .build();
    return {
      driver,
      async close() {
        try {
          await driver.quit();
        } finally {
          webdriver.kill();
        }
      },
    };
  } catch (failure) {
    webdriver.kill();
    throw failure;
  }
}

/** The window sizes every state is looked at in: the initial size and the minimum. */
export const WINDOW_SIZES = [
  { width: 1280, height: 850 },
  { width: 900, height: 650 },
] as const;

/** Resizes the window and waits until the page has the new size. */
export async function setWindowSize(driver: WebDriver, width: number, height: number): Promise<void> {
  await driver.manage().window().setRect({ width, height });
  await driver.wait(
    async () => {
      const size: unknown = await driver.executeScript('return [innerWidth, innerHeight];');
      return Array.isArray(size) && size[0] === width && size[1] === height;
    },
    WAIT_MS,
    `the page never got ${width} x ${height}`,
  );
}

/**
 * Saves the page as `name`-WIDTHxHEIGHT.png at each of the window sizes, leaving the window
 * at the first.
 */
export async function screenshotAtEachSize(driver: WebDriver, name: string): Promise<void> {
  for (const { width, height } of [...WINDOW_SIZES].reverse()) {
    await setWindowSize(driver, width, height);
    await screenshot(driver, `${name}-${width}x${height}`);
  }
}

const axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

/**
 * Runs axe-core in the page as it is and returns its serious and critical violations, one
 * line each: the rule, then the elements that break it.
 */
export async function seriousAccessibilityViolations(driver: WebDriver): Promise<string[]> {
  await driver.executeScript(`${axeSource}\nwindow.axe = axe;`);
  // The page as it settles: a banner fading in would be measured half transparent. Endless
  // animations (the spinner) are left running.
  const violations: unknown = await driver.executeAsyncScript(`const done = arguments[arguments.length - 1];
    const settling = document.getAnimations()
      .filter((a) => a.effect?.getComputedTiming().endTime !== Infinity)
      .map((a) => a.finished.catch(() => undefined));
    Promise.all(settling)
      .then(() => window.axe.run(document, { resultTypes: ['violations'] }))
      .then(
      (result) => done(result.violations
        .filter((v) => v.impact === 'serious' || v.impact === 'critical')
        .map((v) => v.id + ': ' + v.nodes.map((n) => n.target.join(' ')).join(', '))),
      (failure) => done(['axe-core failed: ' + failure]));`);
  if (!Array.isArray(violations)) throw new Error('axe-core gave no result');
  return violations.map(String);
}

/** Saves the page as `name`.png in the output folder. */
export async function screenshot(driver: WebDriver, name: string): Promise<void> {
  // Let the reveal animations (gauge sweep, bars, fades) finish first.
  await driver.sleep(900);
  const png = await driver.takeScreenshot();
  writeFileSync(join(outputDir(), `${name}.png`), png, 'base64');
}

/** Saves the whole X screen, native dialogs included. */
export async function screenshotScreen(name: string): Promise<void> {
  await run('import', ['-window', 'root', join(outputDir(), `${name}.png`)]);
}

/**
 * The rendered text of the first element matching `css` (the page's own `innerText`; the
 * driver's visibility rules drop text inside clipped boxes that a person does see).
 */
export async function textOf(driver: WebDriver, css: string): Promise<string> {
  const text: unknown = await driver.executeScript(
    'const e = document.querySelector(arguments[0]); return e === null ? null : e.innerText;',
    css,
  );
  if (typeof text !== 'string') throw new Error(`nothing matches ${css}`);
  return text.replaceAll('\u00a0', ' ');
}

/** Waits until the page shows `text`. */
export async function waitForText(driver: WebDriver, text: string): Promise<void> {
  await driver.wait(async () => (await textOf(driver, 'body')).includes(text), WAIT_MS, `page never showed "${text}"`);
}

/** The button labelled `label`: by its text, its label, or the text beside its key cap. */
export async function button(driver: WebDriver, label: string): Promise<WebElement> {
  const name = xpathString(label);
  const xpath = `//button[normalize-space(.)=${name} or @aria-label=${name} or span[normalize-space(.)=${name}]]`;
  return driver.wait(until.elementLocated(By.xpath(xpath)), WAIT_MS, `no button "${label}"`);
}

function xpathString(text: string): string {
  return text.includes("'") ? `"${text}"` : `'${text}'`;
}

export async function waitEnabled(driver: WebDriver, element: WebElement): Promise<WebElement> {
  await driver.wait(until.elementIsEnabled(element), WAIT_MS);
  return element;
}

/** The newest visible native file dialog; GTK titles it with the application's name. */
async function waitForFileDialog(): Promise<string> {
  const deadline = Date.now() + WAIT_MS;
  while (Date.now() < deadline) {
    try {
      const { stdout } = await run('xdotool', ['search', '--onlyvisible', '--name', '^Tessil Studio$']);
      const window = stdout.trim().split('\n').at(-1) ?? '';
      if (window !== '') {
        // Let the dialog finish mapping before it takes keys.
        await new Promise((resolve) => setTimeout(resolve, 1000));
        await run('xdotool', ['windowfocus', '--sync', window]);
        return window;
      }
    } catch {
      // Not shown yet.
    }
    await new Promise((resolve) => setTimeout(resolve, 200));
  }
  throw new Error('the file dialog never appeared');
}

async function typeAndConfirm(path: string, screenshotName: string): Promise<void> {
  await run('xdotool', ['type', '--delay', '15', path]);
  await screenshotScreen(screenshotName);
  await run('xdotool', ['key', '--clearmodifiers', 'Return']);
}

/**
 * Answers the GTK save dialog: replaces the proposed name with `path` and confirms.
 * Works without a window manager.
 */
export async function answerSaveDialog(path: string): Promise<void> {
  await waitForFileDialog();
  await run('xdotool', ['key', '--clearmodifiers', 'ctrl+a']);
  await typeAndConfirm(path, '05-save-dialog');
}

/**
 * Answers the GTK open dialog: goes to the file's folder through the location entry (the
 * dialog may open on its recent-files list, where a typed path opens nothing), then types
 * the file's path and confirms.
 */
export async function answerOpenDialog(path: string): Promise<void> {
  await waitForFileDialog();
  await run('xdotool', ['key', '--clearmodifiers', 'ctrl+l']);
  await run('xdotool', ['type', '--delay', '15', `${dirname(path)}/`]);
  await run('xdotool', ['key', '--clearmodifiers', 'Return']);
  await new Promise((resolve) => setTimeout(resolve, 1000));
  await run('xdotool', ['key', '--clearmodifiers', 'ctrl+l']);
  await run('xdotool', ['key', '--clearmodifiers', 'ctrl+a']);
  await typeAndConfirm(path, '08-open-dialog');
}

/**
 * A copy of the program beside a resource directory whose model artifact has one byte
 * flipped: the program finds its resources next to its own executable.
 */
export function programWithBrokenModel(binary: string, root: string): string {
  const models = join(dirname(binary), '..', 'share', 'tessil-studio', 'resources', 'models');
  const bin = join(root, 'bin');
  const brokenModels = join(root, 'share', 'tessil-studio', 'resources', 'models');
  mkdirSync(bin, { recursive: true });
  mkdirSync(brokenModels, { recursive: true });
  const copy = join(bin, 'tessil-studio-automation');
  copyFileSync(binary, copy);
  chmodSync(copy, 0o755);
  copyFileSync(join(models, 'vocabulary.json'), join(brokenModels, 'vocabulary.json'));
  const artifact = readFileSync(join(models, 'E10.bin'));
  const middle = Math.floor(artifact.length / 2);
  artifact[middle] = (artifact[middle] ?? 0) ^ 0xff;
  writeFileSync(join(brokenModels, 'E10.bin'), artifact);
  return copy;
}
