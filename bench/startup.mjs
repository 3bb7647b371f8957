// Start-up phases of the real program, measured over several launches through
// WebKitWebDriver (plain WebDriver HTTP). Run by startup.sh inside Xvfb.
//
// The program is launched through a wrapper that notes the spawn time; the X window is
// watched with xdotool; the page's own timeline gives navigation start, DOMContentLoaded
// and the "engine-state:" marks that the header sets in the frame that first draws each
// ready status; the header's text is also polled, which works for builds without marks, and
// so is the moment both code editors are built.
import { execFileSync, spawn } from 'node:child_process';
import { chmodSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { sleep, startWebDriver, request as webDriverRequest } from '../tools/webdriver_http.mjs';

const [binary, runsArgument, reference] = process.argv.slice(2);
const RUNS = Number(runsArgument);
const WINDOW_TITLE = '^Tessil Studio / Brevander Engine$';
const READY_MARK = 'engine-state:VERIFIED LOCAL';
const WAIT_MS = 20_000;
// No driver request of a launch takes this long unless the launch is stuck; it is then
// abandoned and reported, and the run goes on with the next one.
const REQUEST_MS = 60_000;

const request = (base, method, path, body) => webDriverRequest(base, method, path, body, REQUEST_MS);

async function waitFor(probe, what) {
  const deadline = Date.now() + WAIT_MS;
  while (Date.now() < deadline) {
    try {
      const value = await probe();
      if (value) return value;
    } catch {
      // Not there yet.
    }
    await sleep(20);
  }
  throw new Error(`timed out waiting for ${what}`);
}

function windowVisible() {
  try {
    execFileSync('xdotool', ['search', '--onlyvisible', '--name', WINDOW_TITLE], { stdio: 'ignore' });
    return true;
  } catch {
    return false;
  }
}

// A shell loop that prints the wall-clock time (seconds) at which the window first shows.
function watchWindow() {
  const script = `until xdotool search --onlyvisible --name '${WINDOW_TITLE}' >/dev/null 2>&1; do sleep 0.005; done
printf '%s' "$EPOCHREALTIME"`;
  const watcher = spawn('bash', ['-c', script], {
    stdio: ['ignore', 'pipe', 'ignore'],
    env: { ...process.env, LC_ALL: 'C' },
  });
  let output = '';
  watcher.stdout.on('data', (chunk) => (output += chunk));
  const mapped = new Promise((resolve) => watcher.on('exit', () => resolve(Number(output) * 1000)));
  return { mapped, stop: () => watcher.kill() };
}

// One launch: the wall-clock times (ms since the epoch) and page timings of each phase.
async function launchOnce(folder, binary) {
  const spawnedFile = join(folder, 'spawned');
  const pidFile = join(folder, 'pid');
  const launcher = join(folder, 'launch');
  rmSync(pidFile, { force: true });
  writeFileSync(
    launcher,
    `#!/bin/bash\nLC_ALL=C printf '%s' "$EPOCHREALTIME" > '${spawnedFile}'\necho $$ > '${pidFile}'\nexec '${binary}' "$@"\n`,
  );
  chmodSync(launcher, 0o755);

  const { base, driver } = await startWebDriver(WAIT_MS);
  const watcher = watchWindow();
  let session;
  try {
    ({ sessionId: session } = await request(base, 'POST', '/session', {
      capabilities: {
        alwaysMatch: {
          browserName: 'tessil-studio',
          'webkitgtk:browserOptions': { binary: launcher, args: ['--automation'] },
        },
      },
    }));
    // Polled as a person would see it, for any build; the marks give the exact frame.
    const seen = await waitFor(async () => {
      const shown = await request(base, 'POST', `/session/${session}/execute/sync`, {
        script: `return document.querySelector('header')?.innerText.includes('VERIFIED LOCAL') === true;`,
        args: [],
      });
      return shown ? Date.now() : null;
    }, 'VERIFIED LOCAL');
    // The editors are built after the first frame; polled the same way, for any build.
    const editorsBuilt = await waitFor(async () => {
      const built = await request(base, 'POST', `/session/${session}/execute/sync`, {
        script: `return document.querySelectorAll('.monaco-editor').length === 2;`,
        args: [],
      });
      return built ? Date.now() : null;
    }, 'both editors');
    // The mark comes with the frame that draws the state, a moment after the text is there.
    await waitFor(
      () =>
        request(base, 'POST', `/session/${session}/execute/sync`, {
          script: `return performance.getEntriesByName('ui-script-start').length === 0 ||
            performance.getEntriesByName(${JSON.stringify(READY_MARK)}).length > 0;`,
          args: [],
        }),
      READY_MARK,
    );
    const timeline = await request(base, 'POST', `/session/${session}/execute/sync`, {
      script: `const [navigation] = performance.getEntriesByType('navigation');
        const at = (name) => performance.getEntriesByName(name)[0]?.startTime ?? null;
        return {
          origin: performance.timeOrigin,
          domContentLoaded: navigation.domContentLoadedEventEnd,
          scriptStart: at('ui-script-start'),
          initializing: at('engine-state:INITIALIZING'),
          verified: at(${JSON.stringify(READY_MARK)}),
          editorLibrary: at('editor-library-evaluated'),
        };`,
      args: [],
    });
    const mapped = await Promise.race([watcher.mapped, sleep(WAIT_MS).then(() => NaN)]);
    const spawned = Number(readFileSync(spawnedFile, 'utf8')) * 1000;
    return {
      'window mapped (from spawn)': mapped - spawned,
      'navigation start (from spawn)': timeline.origin - spawned,
      'DOMContentLoaded (from navigation)': timeline.domContentLoaded,
      'script running (from navigation)': timeline.scriptStart ?? NaN,
      'INITIALIZING shown (from navigation)': timeline.initializing ?? NaN,
      'VERIFIED LOCAL (from navigation)': timeline.verified ?? NaN,
      'VERIFIED LOCAL (from spawn)': (timeline.verified ?? NaN) + timeline.origin - spawned,
      'editor library run (from navigation)': timeline.editorLibrary ?? NaN,
      'VERIFIED LOCAL polled (from spawn)': seen - spawned,
      'both editors built polled (from spawn)': editorsBuilt - spawned,
    };
  } finally {
    watcher.stop();
    if (session !== undefined) await request(base, 'DELETE', `/session/${session}`).catch(() => {});
    driver.kill();
    // A stuck launch can outlive its driver; its window would be taken for the next one's.
    await waitFor(() => !windowVisible(), 'the window to close').catch(() => {
      try {
        process.kill(Number(readFileSync(pidFile, 'utf8')), 'SIGKILL');
      } catch {
        // Gone already.
      }
    });
  }
}

function quantile(sorted, q) {
  const position = (sorted.length - 1) * q;
  const low = Math.floor(position);
  const high = Math.ceil(position);
  return sorted[low] + (sorted[high] - sorted[low]) * (position - low);
}

const median = (values) =>
  quantile(
    [...values].sort((a, b) => a - b),
    0.5,
  );

function printTable(title, runs) {
  console.log(`${title}: start-up phases over ${runs.length} launches, milliseconds`);
  console.log('phase'.padEnd(40), 'median', '   p25', '   p75', '   min', '   max');
  for (const phase of Object.keys(runs[0])) {
    const values = runs.map((run) => run[phase]).sort((a, b) => a - b);
    const cells = [0.5, 0.25, 0.75, 0, 1].map((q) => quantile(values, q).toFixed(0).padStart(6));
    console.log(phase.padEnd(40), ...cells);
  }
}

// With a reference build, the two are launched in turn, so that both see the same load on
// a shared machine, and the ratio of their medians is printed.
const programs = [{ title: 'program', binary }];
if (reference !== undefined) programs.push({ title: 'reference', binary: reference });
const folder = mkdtempSync(join(tmpdir(), 'tessil-startup-'));
try {
  const runs = programs.map(() => []);
  const stuck = programs.map(() => 0);
  for (let i = 0; i < RUNS; i += 1) {
    for (const [index, program] of programs.entries()) {
      try {
        runs[index].push(await launchOnce(folder, program.binary));
        process.stderr.write(`launch ${i + 1}/${RUNS} of ${program.title}: done\n`);
      } catch (failure) {
        stuck[index] += 1;
        process.stderr.write(`launch ${i + 1}/${RUNS} of ${program.title}: abandoned (${failure.message})\n`);
      }
    }
  }
  programs.forEach((program, index) => {
    if (stuck[index] > 0) console.log(`${program.title}: ${stuck[index]} of ${RUNS} launches abandoned`);
  });
  if (runs.some((list) => list.length === 0)) throw new Error('a program finished no launch');
  programs.forEach((program, index) => printTable(`${program.title} ${program.binary}`, runs[index]));
  if (reference !== undefined) {
    console.log('ratio of medians, program / reference');
    for (const phase of Object.keys(runs[0][0])) {
      const ratio = median(runs[0].map((run) => run[phase])) / median(runs[1].map((run) => run[phase]));
      if (Number.isFinite(ratio)) console.log(phase.padEnd(40), ratio.toFixed(2).padStart(6));
    }
  }
} finally {
  rmSync(folder, { recursive: true, force: true });
}
