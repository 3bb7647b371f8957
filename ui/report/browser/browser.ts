// Headless Chromium (Debian's chromium and chromium-driver) driven through
// WebDriver, with every network request of the page recorded from the
// browser's performance log, so a test can show that the report fetches
// nothing but itself; and WebKitGTK's MiniBrowser, the studio's own engine.
import { spawn } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { join } from 'node:path';
import { Builder, Capabilities, logging, type WebDriver } from 'selenium-webdriver';
import chrome from 'selenium-webdriver/chrome';

export const CHROMIUM = process.env['TESSIL_CHROMIUM'] ?? '/usr/bin/chromium';
export const CHROMEDRIVER = process.env['TESSIL_CHROMEDRIVER'] ?? '/usr/bin/chromedriver';

export async function startBrowser(width = 1400, height = 1000): Promise<WebDriver> {
  const options = new chrome.Options();
  options.setChromeBinaryPath(CHROMIUM);
  options.addArguments(
    '--headless=new',
    `--window-size=${width},${height}`,
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    '--disable-quic',
    '--no-first-run',
    '--disable-default-apps',
    '--disable-extensions',
    '--disable-gpu',
    '--hide-scrollbars',
    '--force-device-scale-factor=1',
  );
  // Chromium's sandbox cannot start as root (CI runs as root).
  if (process.getuid?.() === 0) options.addArguments('--no-sandbox');
  const prefs = new logging.Preferences();
  prefs.setLevel(logging.Type.PERFORMANCE, logging.Level.ALL);
  prefs.setLevel(logging.Type.BROWSER, logging.Level.ALL);
  options.setLoggingPrefs(prefs);
  return new Builder()
    .forBrowser('chrome')
    .setChromeOptions(options)
    .setChromeService(new chrome.ServiceBuilder(CHROMEDRIVER))
    .build();
}

/** The URLs of every request the browser sent since the last call. */
export async function requestsSent(driver: WebDriver): Promise<string[]> {
  const entries = await driver.manage().logs().get(logging.Type.PERFORMANCE);
  const urls: string[] = [];
  for (const entry of entries) {
    const message = (
      JSON.parse(entry.message) as { message: { method: string; params: { request?: { url: string } } } }
    ).message;
    if (message.method === 'Network.requestWillBeSent' && message.params.request) urls.push(message.params.request.url);
  }
  return urls;
}

/** Console messages of the page at warning level or above since the last call (CSP violations among them). */
export async function consoleProblems(driver: WebDriver): Promise<string[]> {
  const entries = await driver.manage().logs().get(logging.Type.BROWSER);
  return entries.filter((entry) => entry.level.value >= logging.Level.WARNING.value).map((entry) => entry.message);
}

export async function waitUntilReady(driver: WebDriver): Promise<void> {
  await driver.wait(
    async () => (await driver.executeScript('return document.documentElement.dataset.ready')) === 'true',
    20_000,
  );
}

export async function screenshot(driver: WebDriver, name: string): Promise<void> {
  const folder = process.env['TESSIL_REPORT_SCREENSHOTS'];
  if (!folder) return;
  mkdirSync(folder, { recursive: true });
  writeFileSync(join(folder, `${name}.png`), await driver.takeScreenshot(), 'base64');
}

/** A full-page screenshot: the window grown to the page's height first. */
export async function fullPageScreenshot(driver: WebDriver, name: string, width = 1400): Promise<void> {
  const height = await driver.executeScript<number>('return Math.min(6000, document.documentElement.scrollHeight)');
  await driver
    .manage()
    .window()
    .setRect({ width, height: height + 100 });
  await screenshot(driver, name);
}

export const WEBKIT_DRIVER = process.env['TESSIL_WEBKIT_DRIVER'] ?? '/usr/bin/WebKitWebDriver';
export const MINI_BROWSER =
  process.env['TESSIL_MINI_BROWSER'] ?? '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';

async function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const address = server.address();
      server.close(() =>
        typeof address === 'object' && address ? resolve(address.port) : reject(new Error('no port')),
      );
    });
  });
}

/**
 * WebKitGTK's MiniBrowser through WebKitWebDriver, the engine of the studio's
 * window. The driver's process ends with the session.
 */
export async function startWebKit(width = 1400, height = 1000): Promise<WebDriver> {
  const port = await freePort();
  const server = spawn(WEBKIT_DRIVER, [`--port=${port}`], { stdio: 'ignore' });
  try {
    const capabilities = new Capabilities();
    capabilities.set('browserName', 'MiniBrowser');
    capabilities.set('webkitgtk:browserOptions', { binary: MINI_BROWSER, args: ['--automation'] });
    let driver: WebDriver | null = null;
    for (let attempt = 0; driver === null; attempt++) {
      try {
        driver = await new Builder().usingServer(`http://127.0.0.1:${port}`).withCapabilities(capabilities).build();
      } catch (error) {
        if (attempt >= 50) throw error;
        await new Promise((resolve) => setTimeout(resolve, 100));
      }
    }
    await driver.manage().window().setRect({ width, height });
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
