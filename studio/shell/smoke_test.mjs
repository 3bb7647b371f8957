// Drives the automation build of tessil-studio through WebKitWebDriver over
// plain WebDriver HTTP. Run by smoke_test.sh inside Xvfb.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import assert from 'node:assert/strict';
import { request, sleep, startWebDriver } from '../../tools/webdriver_http.mjs';

const [binary, screenshot] = process.argv.slice(2);
const POLICY =
  "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; font-src 'self' data:; " +
  "img-src 'self' data: blob:; worker-src 'self' blob:; " +
  "connect-src 'self' ipc: http://bridge.localhost https://bridge.localhost; " +
  "object-src 'none'; base-uri 'none'; form-action 'none'";
const PAGE = 'tessil://app/index.html';

// Runs `source` (the body of an async function) in the page and returns
// what it resolves with.
function inPage(base, session, source) {
  const script = `const done = arguments[arguments.length - 1];
    (async () => { ${source} })().then(done, (e) => done({ thrown: String(e) }));`;
  return request(base, 'POST', `/session/${session}/execute/async`, { script, args: [] });
}

const invoke = (name, args) =>
  `return window.__TESSIL__.invoke(${JSON.stringify(name)}, ${JSON.stringify(args)})
     .then((result) => ({ resolved: result }), (error) => ({ rejected: error }));`;

const xdotool = (...args) => execFileSync('xdotool', args).toString().trim();
const visibleWindows = () => {
  try {
    return xdotool('search', '--onlyvisible', '--name', '').split('\n').filter(Boolean);
  } catch {
    return []; // xdotool exits 1 when nothing matches
  }
};

// Starts `name` (a command that shows a file dialog), waits for the dialog
// to appear, answers it with `answer` (keystrokes) and returns how the command settled.
async function throughDialog(base, session, name, args, answer) {
  const before = new Set(visibleWindows());
  await inPage(
    base,
    session,
    `window.__dialogCall = window.__TESSIL__.invoke(${JSON.stringify(name)}, ${JSON.stringify(args)})
      .then((result) => ({ resolved: result }), (error) => ({ rejected: error }));`,
  );
  let dialog;
  for (let i = 0; !dialog; i += 1) {
    assert.ok(i < 1200, `no dialog appeared for ${name}`);
    await sleep(25);
    dialog = visibleWindows().find((id) => !before.has(id));
  }
  await sleep(800); // let the chooser finish building itself
  xdotool('windowfocus', '--sync', dialog);
  await answer();
  return inPage(base, session, 'return window.__dialogCall;');
}

const { base, driver } = await startWebDriver();
let session;
try {
  const spawned = performance.now();
  ({ sessionId: session } = await request(base, 'POST', '/session', {
    capabilities: {
      alwaysMatch: {
        browserName: 'tessil-studio',
        // Answer as soon as the bridge exists, not after the page has loaded.
        pageLoadStrategy: 'none',
        'webkitgtk:browserOptions': { binary, args: ['--automation'] },
      },
    },
  }));
  // The program loads its page by itself; wait for the bridge to be there.
  let info;
  for (let i = 0; ; i += 1) {
    info = await inPage(base, session, `if (!window.__TESSIL__) return { absent: true }; ${invoke('engine_info', {})}`);
    if (!info.absent) break;
    assert.ok(i < 1200, 'the bridge never appeared');
    await sleep(25);
  }
  const answered = performance.now();
  console.log(`start-up: ${(answered - spawned).toFixed(0)} ms from session request to the first engine_info answer`);

  // engine_info: the deployment, or the retained start-up error.
  if (info.resolved) {
    assert.equal(info.resolved.schema_version, 1);
    assert.equal(info.resolved.artifact_verified, true);
  } else {
    assert.match(info.rejected.code, /^STUDIO_[A-Z_]+$/);
    assert.equal(typeof info.rejected.message, 'string');
  }
  assert.equal(await request(base, 'GET', `/session/${session}/url`), PAGE);

  // The bridge's own refusals; names match exactly.
  for (const name of ['no_such_command', 'Engine_info', 'engine_info ', 'ENGINE_INFO']) {
    const refused = await inPage(base, session, invoke(name, {}));
    assert.deepEqual(
      refused,
      {
        rejected: { code: 'BRIDGE_UNKNOWN_COMMAND', message: 'The command does not exist.' },
      },
      name,
    );
  }
  const badArgs = await inPage(base, session, invoke('analyze_sources', { sourceA: 1, sourceB: 'x' }));
  assert.equal(badArgs.rejected.code, 'BRIDGE_BAD_ARGUMENTS');
  const emptyA = await inPage(base, session, invoke('analyze_sources', { sourceA: '', sourceB: 'x = 1' }));
  assert.deepEqual(emptyA, {
    rejected: { code: 'STUDIO_EMPTY_SOURCE', message: 'Enter source A before running analysis.' },
  });
  // analyze_sources ran as a pool job above; clear_analysis runs in place.
  const cleared = await inPage(base, session, invoke('clear_analysis', { analysisId: 'none' }));
  assert.deepEqual(cleared, { resolved: null });

  // The native open dialog, answered like a person would: a typed path,
  // then a cancel.
  const folder = mkdtempSync(join(tmpdir(), 'tessil-smoke-'));
  try {
    const sample = join(folder, 'sample.py');
    writeFileSync(sample, '\ufeffx = 1\r\n');
    const imported = await throughDialog(base, session, 'import_source', {}, async () => {
      xdotool('key', 'ctrl+l');
      xdotool('type', '--delay', '5', sample);
      await sleep(300); // the location entry completes as it is typed
      xdotool('key', 'Return');
    });
    assert.deepEqual(imported, { resolved: { name: 'sample.py', text: '\ufeffx = 1\r\n', bytes: 10 } });
    const cancelled = await throughDialog(base, session, 'import_source', {}, () => xdotool('key', 'Escape'));
    assert.deepEqual(cancelled, { resolved: null });

    // The save dialog proposes "tessil-analysis.json"; the report lands
    // where it is pointed. Needs a loaded model to have an analysis.
    if (info.resolved) {
      const analysis = await inPage(
        base,
        session,
        invoke('analyze_sources', { sourceA: 'x = 1\n', sourceB: 'y = 2\n' }),
      );
      const id = analysis.resolved.analysis_id;
      const exported = await throughDialog(
        base,
        session,
        'export_report',
        { analysisId: id, includeRepresentation: false },
        async () => {
          xdotool('key', 'Home');
          xdotool('type', '--delay', '5', `${folder}/`);
          await sleep(300);
          xdotool('key', 'Return');
        },
      );
      assert.deepEqual(exported, { resolved: true });
      const report = join(folder, 'tessil-analysis.json');
      assert.ok(existsSync(report), 'no report at the proposed name');
      assert.equal(JSON.parse(readFileSync(report, 'utf8')).analysis.analysis_id, id);
    }
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }

  // The app scheme: the page with its type and the policy; nothing else.
  const served = await inPage(
    base,
    session,
    `
    const answer = async (path) => {
      const r = await fetch(path);
      return { status: r.status, type: r.headers.get('Content-Type'), policy: r.headers.get('Content-Security-Policy') };
    };
    return { page: await answer('/index.html'), root: await answer('/'), missing: await answer('/assets/missing.js') };`,
  );
  assert.deepEqual(served.page, { status: 200, type: 'text/html', policy: POLICY });
  assert.deepEqual(served.root, { status: 404, type: 'text/plain', policy: POLICY });
  assert.deepEqual(served.missing, { status: 404, type: 'text/plain', policy: POLICY });

  // The policy holds: no connection, script or frame from outside the app.
  const confined = await inPage(
    base,
    session,
    `
    const violations = [];
    document.addEventListener('securitypolicyviolation', (e) => violations.push(e.effectiveDirective));
    const fetched = await fetch('http://127.0.0.1:9/').then(() => 'fetched', () => 'refused');
    const script = document.createElement('script');
    script.textContent = 'window.__inline = true';
    document.head.append(script);
    const opened = window.open('https://example.invalid/') === null ? 'refused' : 'opened';
    await new Promise((r) => setTimeout(r, 200));
    return { fetched, inline: window.__inline === true, opened, violations };`,
  );
  assert.equal(confined.fetched, 'refused');
  assert.equal(confined.inline, false);
  assert.equal(confined.opened, 'refused');
  assert.ok(confined.violations.includes('connect-src'), JSON.stringify(confined.violations));
  assert.ok(confined.violations.includes('script-src-elem') || confined.violations.includes('script-src'));

  // Navigation away from the app origin is refused; the page stays.
  await inPage(
    base,
    session,
    `location.href = 'https://example.invalid/'; await new Promise((r) => setTimeout(r, 300));`,
  );
  assert.equal(await request(base, 'GET', `/session/${session}/url`), PAGE);

  // The one window: its title, its default size, and its minimum.
  const titled = execFileSync('xdotool', ['search', '--name', '^Tessil Studio / Brevander Engine$']).toString().trim();
  assert.ok(titled.length > 0, 'no window with the title');
  const rect = await request(base, 'GET', `/session/${session}/window/rect`);
  assert.deepEqual([rect.width, rect.height], [1280, 850]);
  if (screenshot) execFileSync('import', ['-window', 'root', screenshot]);
  const shrunk = await request(base, 'POST', `/session/${session}/window/rect`, { width: 400, height: 300 });
  assert.ok(shrunk.width >= 900 && shrunk.height >= 650, JSON.stringify(shrunk));
  if (process.env.SMOKE_RESIZED_SHOT) {
    await request(base, 'POST', `/session/${session}/window/rect`, { width: 1280, height: 850 });
    await sleep(2000);
    execFileSync('import', ['-window', 'root', process.env.SMOKE_RESIZED_SHOT]);
  }
} finally {
  if (session) await request(base, 'DELETE', `/session/${session}`).catch(() => {});
  driver.kill();
}
