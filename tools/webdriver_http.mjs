// Plain WebDriver HTTP for the scripts that drive the real program through
// WebKitWebDriver without a client library: the window smoke test and the
// start-up bench.
import { spawn } from 'node:child_process';
import { createServer } from 'node:net';

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/** A TCP port of the loopback interface that was free a moment ago. */
export function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

/** One WebDriver request; its `value`, or an error naming the request. */
export async function request(base, method, path, body, timeoutMs) {
  const response = await fetch(base + path, {
    method,
    signal: timeoutMs === undefined ? undefined : AbortSignal.timeout(timeoutMs),
    headers: { 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const json = await response.json();
  if (!response.ok) throw new Error(`${method} ${path}: ${JSON.stringify(json.value)}`);
  return json.value;
}

/**
 * Starts WebKitWebDriver on a free port and waits until it answers ready.
 * The caller kills `driver` when done.
 */
export async function startWebDriver(waitMs = 10_000) {
  const port = await freePort();
  const driver = spawn('WebKitWebDriver', [`--port=${port}`, '--host=127.0.0.1'], { stdio: 'ignore' });
  const base = `http://127.0.0.1:${port}`;
  const deadline = Date.now() + waitMs;
  for (;;) {
    try {
      if ((await request(base, 'GET', '/status', undefined, 1_000)).ready) return { base, driver };
    } catch (error) {
      if (Date.now() > deadline) {
        driver.kill();
        throw new Error(`WebKitWebDriver did not start: ${error}`);
      }
    }
    await sleep(20);
  }
}
