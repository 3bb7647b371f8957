import { describe, expect, it, vi } from 'vitest';
import {
  analysisFixture,
  deploymentFixture,
  diagnosticFixture,
  FIXTURE_SOURCE_A,
  FIXTURE_SOURCE_B,
} from '../contract/fixtures';
import { CONTRACT_MESSAGE, EXPORT_CONTRACT_MESSAGE, IMPORT_CONTRACT_MESSAGE, IPC_MESSAGE } from '../contract/errors';
import { FakeClient, flush } from './fakeClient';
import { INITIAL_SNAPSHOT } from './snapshot';
import { StudioController } from './studioController';

const BUSY = { code: 'STUDIO_BUSY', message: 'An analysis operation is already running.' };
const CONTRACT = { code: 'STUDIO_UI_CONTRACT', message: CONTRACT_MESSAGE };

function fresh(): { client: FakeClient; controller: StudioController } {
  const client = new FakeClient();
  return { client, controller: new StudioController(client) };
}

/** A controller showing the deployed model, with the fixture texts in both panes. */
async function ready(): Promise<{ client: FakeClient; controller: StudioController }> {
  const setup = fresh();
  void setup.controller.start();
  await setup.client.answer('engine_info', deploymentFixture());
  setup.controller.edit(0, FIXTURE_SOURCE_A);
  setup.controller.edit(1, FIXTURE_SOURCE_B);
  return setup;
}

/** As `ready`, with analysis `id` accepted and shown. */
async function showing(id = '1'): Promise<{ client: FakeClient; controller: StudioController }> {
  const setup = await ready();
  void setup.controller.run();
  await setup.client.answer('analyze_sources', analysisFixture(id));
  expect(setup.controller.getSnapshot().analysis?.analysis_id).toBe(id);
  return setup;
}

describe('the store', () => {
  it('starts with the initial snapshot', () => {
    const { controller } = fresh();
    expect(controller.getSnapshot()).toEqual({
      sources: [
        { text: '', name: 'source_a.py' },
        { text: '', name: 'source_b.py' },
      ],
      info: null,
      engineFailure: null,
      analysis: null,
      tokenCounts: null,
      diagnostic: null,
      busy: null,
      error: null,
      notice: '',
      view: 'workspace',
    });
    expect(controller.getSnapshot()).toBe(INITIAL_SNAPSHOT);
  });

  it('keeps the snapshot identity until something changes, and freezes it', () => {
    const { controller } = fresh();
    const listener = vi.fn();
    controller.subscribe(listener);
    const before = controller.getSnapshot();

    controller.dismiss();
    controller.edit(0, '');
    controller.navigate('prediction');
    expect(controller.getSnapshot()).toBe(before);
    expect(listener).not.toHaveBeenCalled();

    controller.edit(0, 'x = 1');
    const after = controller.getSnapshot();
    expect(after).not.toBe(before);
    expect(Object.isFrozen(after)).toBe(true);
    expect(Object.isFrozen(after.sources)).toBe(true);
    expect(Object.isFrozen(after.sources[0])).toBe(true);
    expect(after.sources[0]).toEqual({ text: 'x = 1', name: 'source_a.py' });
    expect(before.sources[0].text).toBe('');
  });

  it('notifies subscribers synchronously, in order, until each unsubscribes', () => {
    const { controller } = fresh();
    const seen: string[] = [];
    const unsubscribeFirst = controller.subscribe(() => seen.push(`first:${controller.getSnapshot().sources[0].text}`));
    controller.subscribe(() => seen.push(`second:${controller.getSnapshot().sources[0].text}`));

    controller.edit(0, 'a');
    expect(seen).toEqual(['first:a', 'second:a']);

    unsubscribeFirst();
    unsubscribeFirst();
    controller.edit(0, 'b');
    expect(seen).toEqual(['first:a', 'second:a', 'second:b']);
  });
});

describe('start and refresh', () => {
  it('fetches and checks the deployment once, however often start is called', async () => {
    const { client, controller } = fresh();
    void controller.start();
    void controller.start();
    expect(controller.getSnapshot().busy).toBe('initialize');
    await client.answer('engine_info', deploymentFixture());
    void controller.start();

    expect(client.commands()).toEqual(['engine_info']);
    expect(controller.getSnapshot()).toMatchObject({ busy: null, error: null, info: deploymentFixture() });
  });

  it('shows a start-up failure and fetches again only on refresh', async () => {
    const { client, controller } = fresh();
    void controller.start();
    const failure = {
      code: 'STUDIO_MODEL_INITIALIZATION',
      message: 'The bundled model could not be verified or initialized.',
      upstream_code: 'ENGINE_ARTIFACT',
    };
    await client.fail('engine_info', failure);
    const engineFailure = { code: failure.code, message: failure.message };
    expect(controller.getSnapshot()).toMatchObject({ info: null, busy: null, error: null, engineFailure });

    // Edits and the example discard errors on show, never the reason there is no engine.
    controller.edit(0, 'a = 1');
    controller.example();
    expect(controller.getSnapshot().engineFailure).toEqual(engineFailure);

    void controller.refresh();
    expect(controller.getSnapshot()).toMatchObject({ busy: 'initialize', engineFailure });
    await client.answer('engine_info', deploymentFixture());
    expect(controller.getSnapshot()).toMatchObject({ engineFailure: null, info: deploymentFixture() });
    expect(client.commands()).toEqual(['engine_info', 'engine_info']);
  });

  it('refuses a deployment that fails its check', async () => {
    const { client, controller } = fresh();
    void controller.start();
    await client.answer('engine_info', { ...deploymentFixture(), artifact_verified: false });
    expect(controller.getSnapshot()).toMatchObject({ info: null, engineFailure: CONTRACT });
  });

  it('never fetches the deployment again once it is shown', async () => {
    const { client, controller } = await ready();
    await controller.refresh();
    expect(client.commands()).toEqual(['engine_info']);
  });
});

describe('run', () => {
  it('analyses the two texts and shows the accepted result', async () => {
    const { client, controller } = await ready();
    void controller.run();
    expect(controller.getSnapshot().busy).toBe('analysis');
    expect(client.pending('analyze_sources').args).toEqual({ sourceA: FIXTURE_SOURCE_A, sourceB: FIXTURE_SOURCE_B });

    await client.answer('analyze_sources', analysisFixture('1'));
    expect(controller.getSnapshot()).toMatchObject({
      busy: null,
      error: null,
      notice: 'Analysis complete.',
      analysis: analysisFixture('1'),
    });
  });

  it('sends one analysis when run is pressed twice quickly', async () => {
    const { client, controller } = await ready();
    void controller.run();
    void controller.run();
    await flush();
    void controller.run();
    expect(client.commands().filter((c) => c === 'analyze_sources')).toHaveLength(1);
  });

  it('does nothing without a deployment or with a source that fails the local check', async () => {
    const { client, controller } = fresh();
    controller.edit(0, FIXTURE_SOURCE_A);
    controller.edit(1, FIXTURE_SOURCE_B);
    await controller.run();
    expect(client.commands()).toEqual([]);

    const shown = await ready();
    shown.controller.edit(1, ' \n\t');
    await shown.controller.run();
    shown.controller.edit(1, 'x'.repeat(65537));
    await shown.controller.run();
    expect(shown.client.commands()).toEqual(['engine_info']);
  });

  it('applies the shown deployment limit', async () => {
    const { client, controller } = fresh();
    void controller.start();
    await client.answer('engine_info', { ...deploymentFixture(), max_source_bytes: 4 });
    controller.edit(0, 'é = 1');
    controller.edit(1, 'b');
    await controller.run();
    expect(client.commands()).toEqual(['engine_info']);
  });

  it('shows a native failure normalised, and keeps the sources', async () => {
    const { client, controller } = await ready();
    void controller.run();
    await client.fail('analyze_sources', { ...BUSY, upstream_code: 'ENGINE_INFERENCE' });
    expect(controller.getSnapshot()).toMatchObject({ error: BUSY, analysis: null, busy: null, notice: '' });
    expect(controller.getSnapshot().sources[0].text).toBe(FIXTURE_SOURCE_A);
  });

  it('shows a lost bridge call as the IPC error', async () => {
    const { client, controller } = await ready();
    void controller.run();
    await client.fail('analyze_sources', new Error('bridge closed'));
    expect(controller.getSnapshot().error).toEqual({ code: 'STUDIO_UI_IPC', message: IPC_MESSAGE });
  });

  it('refuses a response that fails its check and clears it natively before idle', async () => {
    const { client, controller } = await ready();
    void controller.run();
    await client.answer('analyze_sources', { ...analysisFixture('4'), source_a_bytes: 99 });

    expect(controller.getSnapshot()).toMatchObject({ busy: 'analysis', analysis: null, error: CONTRACT });
    expect(client.clearedIds()).toEqual(['4']);
    await client.answer('clear_analysis', null);
    expect(controller.getSnapshot()).toMatchObject({ busy: null, error: CONTRACT, notice: '' });
  });

  it('clears the shown analysis when a new one starts, before becoming idle', async () => {
    const { client, controller } = await showing('1');
    void controller.run();
    expect(controller.getSnapshot()).toMatchObject({ analysis: null, view: 'workspace' });
    await client.answer('analyze_sources', analysisFixture('2'));

    expect(client.clearedIds()).toEqual(['1']);
    expect(controller.getSnapshot()).toMatchObject({ busy: 'analysis', analysis: { analysis_id: '2' } });
    await client.answer('clear_analysis', null);
    expect(controller.getSnapshot().busy).toBeNull();
  });
});

describe('token counts of a long pair', () => {
  const LONG = 'a '.repeat(600); // 1200 bytes: room for more tokens than the model's window
  const longAnalysis = (id: string) => ({ ...analysisFixture(id), source_a_bytes: 1200 });
  const counts = (id: string, a: number) => ({
    schema_version: 1,
    analysis_id: id,
    source_a_tokens: a,
    source_b_tokens: 3,
  });

  it('shows a result with a source over 1024 bytes only with its token counts', async () => {
    const { client, controller } = await ready();
    controller.edit(0, LONG);
    void controller.run();
    await client.answer('analyze_sources', longAnalysis('1'));
    expect(client.pending('count_tokens').args).toEqual({ analysisId: '1' });
    expect(controller.getSnapshot().analysis).toBeNull();

    await client.answer('count_tokens', counts('1', 600));
    expect(controller.getSnapshot()).toMatchObject({ analysis: { analysis_id: '1' }, tokenCounts: counts('1', 600) });
    controller.edit(1, 'b = 3');
    expect(controller.getSnapshot()).toMatchObject({ analysis: null, tokenCounts: null });
  });

  it('refuses counts of another analysis or above the byte length, and clears the analysis natively', async () => {
    for (const wrong of [counts('2', 600), counts('1', 1201), { ...counts('1', 600), source_b_tokens: -1 }]) {
      const { client, controller } = await ready();
      controller.edit(0, LONG);
      void controller.run();
      await client.answer('analyze_sources', longAnalysis('1'));
      await client.answer('count_tokens', wrong);
      expect(controller.getSnapshot()).toMatchObject({ analysis: null, tokenCounts: null, error: CONTRACT });
      expect(client.clearedIds()).toEqual(['1']);
    }
  });
});

describe('edits while a result is shown or an analysis runs', () => {
  it('discards the shown result at once and clears it natively', async () => {
    const { client, controller } = await showing('1');
    controller.navigate('prediction');
    controller.edit(0, `${FIXTURE_SOURCE_A}x`);

    expect(controller.getSnapshot()).toMatchObject({
      analysis: null,
      diagnostic: null,
      view: 'workspace',
      notice: '',
      busy: 'reset',
    });
    await flush();
    expect(client.clearedIds()).toEqual(['1']);
    await client.answer('clear_analysis', null);
    expect(controller.getSnapshot().busy).toBeNull();
  });

  it('drops a late result, clears its identifier and shows nothing', async () => {
    const { client, controller } = await ready();
    void controller.run();
    controller.edit(0, 'a = 2');
    expect(controller.getSnapshot().busy).toBe('analysis');

    await client.answer('analyze_sources', analysisFixture('9'));
    expect(controller.getSnapshot()).toMatchObject({ analysis: null, notice: '', error: null });
    expect(client.clearedIds()).toEqual(['9']);
    await client.answer('clear_analysis', null);
    expect(controller.getSnapshot().busy).toBeNull();
    expect(client.clearedIds()).toEqual(['9']);
  });

  it('drops a late failure without a message', async () => {
    const { client, controller } = await ready();
    void controller.run();
    controller.swap();
    await client.fail('analyze_sources', BUSY);
    expect(controller.getSnapshot()).toMatchObject({ error: null, busy: null, notice: '' });
  });

  it('sends pending clears one at a time, in insertion order, before idle', async () => {
    const { client, controller } = await showing('1');
    void controller.run(); // discards 1
    controller.clearSource(1); // the running analysis is now stale
    await client.answer('analyze_sources', analysisFixture('2'));

    expect(client.clearedIds()).toEqual(['1']);
    await client.answer('clear_analysis', null);
    expect(client.clearedIds()).toEqual(['1', '2']);
    expect(controller.getSnapshot().busy).toBe('analysis');
    await client.answer('clear_analysis', null);
    expect(controller.getSnapshot().busy).toBeNull();
  });

  it('keeps going after a failing clear, whose error replaces the earlier one', async () => {
    const { client, controller } = await showing('1');
    void controller.run();
    controller.edit(0, 'a = 3');
    await client.answer('analyze_sources', { ...analysisFixture('2'), schema_version: 2 });

    await client.fail('clear_analysis', BUSY);
    expect(controller.getSnapshot()).toMatchObject({ busy: 'analysis', error: BUSY });
    await client.answer('clear_analysis', null);
    expect(client.clearedIds()).toEqual(['1', '2']);
    expect(controller.getSnapshot()).toMatchObject({ busy: null, error: BUSY });

    // A failed identifier is not retried.
    controller.edit(0, 'a = 4');
    expect(client.clearedIds()).toEqual(['1', '2']);
  });

  it('allows clearing a source while an operation runs and sends its clear at the end', async () => {
    const { client, controller } = await showing('1');
    void controller.exportReport();
    controller.clearSource(0);
    expect(controller.getSnapshot().sources[0]).toEqual({ text: '', name: 'source_a.py' });
    expect(client.clearedIds()).toEqual([]);

    await client.answer('export_report', true);
    expect(client.clearedIds()).toEqual(['1']);
  });
});

describe('source actions', () => {
  it('installs the examples and swaps names with texts', () => {
    const { controller } = fresh();
    controller.example();
    expect(controller.getSnapshot().sources).toEqual([
      { name: 'square.py', text: 'def square(x):\n    return x * x\n' },
      { name: 'calculate.py', text: 'def square(n):\n    return n ** 2\n' },
    ]);
    controller.swap();
    expect(controller.getSnapshot().sources.map((s) => s.name)).toEqual(['calculate.py', 'square.py']);
  });

  it('clears a pane keeping its name, and ignores an identical edit', () => {
    const { controller } = fresh();
    controller.example();
    controller.clearSource(1);
    expect(controller.getSnapshot().sources[1]).toEqual({ name: 'calculate.py', text: '' });
    const before = controller.getSnapshot();
    controller.edit(0, before.sources[0].text);
    expect(controller.getSnapshot()).toBe(before);
  });

  it('ignores a pane index other than 0 or 1', async () => {
    const { client, controller } = await ready();
    const before = controller.getSnapshot();
    controller.edit(2 as never, 'x');
    controller.clearSource(-1 as never);
    await controller.importSource(1.5 as never);
    expect(controller.getSnapshot()).toBe(before);
    expect(client.commands()).toEqual(['engine_info']);
  });

  it('clears the notice and the error on any change of the sources', async () => {
    const { client, controller } = await ready();
    void controller.run();
    await client.fail('analyze_sources', BUSY);
    controller.example();
    expect(controller.getSnapshot()).toMatchObject({ error: null, notice: '' });
  });
});

describe('navigate and inspect', () => {
  it('refuses report views without an accepted analysis, and unknown views', async () => {
    const { controller } = await ready();
    controller.navigate('prediction');
    controller.navigate('classification');
    expect(controller.getSnapshot().view).toBe('workspace');

    const shown = await showing();
    shown.controller.navigate('settings' as never);
    expect(shown.controller.getSnapshot().view).toBe('workspace');
  });

  it('requests the representation once on entering the classification view', async () => {
    const { client, controller } = await showing('1');
    controller.navigate('classification');
    expect(controller.getSnapshot()).toMatchObject({ view: 'classification', busy: 'diagnostics' });
    expect(client.pending('inspect_representation').args).toEqual({ analysisId: '1' });

    await client.answer('inspect_representation', diagnosticFixture('1'));
    expect(controller.getSnapshot()).toMatchObject({ busy: null, diagnostic: diagnosticFixture('1') });

    controller.navigate('workspace');
    controller.navigate('classification');
    await controller.inspect();
    expect(client.commands().filter((c) => c === 'inspect_representation')).toHaveLength(1);
  });

  it('does not request the representation while another operation runs', async () => {
    const { client, controller } = await showing('1');
    void controller.exportReport();
    controller.navigate('classification');
    expect(controller.getSnapshot().view).toBe('classification');
    await client.answer('export_report', false);
    expect(client.commands()).not.toContain('inspect_representation');
  });

  it('shows a refused inspection and stays without one', async () => {
    const { client, controller } = await showing('1');
    void controller.inspect();
    await client.answer('inspect_representation', diagnosticFixture('2'));
    expect(controller.getSnapshot()).toMatchObject({ diagnostic: null, error: CONTRACT, busy: null });
  });

  it('drops an inspection, or its failure, that arrives after an edit', async () => {
    const { client, controller } = await showing('1');
    void controller.inspect();
    controller.edit(0, 'a = 5');
    await client.answer('inspect_representation', diagnosticFixture('1'));
    expect(controller.getSnapshot()).toMatchObject({ diagnostic: null, analysis: null, error: null });
    expect(client.clearedIds()).toEqual(['1']);

    const again = await showing('1');
    void again.controller.inspect();
    again.controller.swap();
    await again.client.fail('inspect_representation', BUSY);
    expect(again.controller.getSnapshot().error).toBeNull();
  });
});

describe('import', () => {
  it('imports into one pane and leaves the other unchanged', async () => {
    const { client, controller } = await ready();
    void controller.importSource(1);
    expect(controller.getSnapshot().busy).toBe('import');
    await client.answer('import_source', { name: 'b.py', text: 'é', bytes: 2 });
    expect(controller.getSnapshot()).toMatchObject({
      busy: null,
      notice: 'Source imported.',
      sources: [
        { name: 'source_a.py', text: FIXTURE_SOURCE_A },
        { name: 'b.py', text: 'é' },
      ],
    });
  });

  it('changes nothing when the dialog is cancelled, keeping a shown result', async () => {
    const { client, controller } = await showing('1');
    const before = controller.getSnapshot();
    void controller.importSource(0);
    await client.answer('import_source', null);
    // Starting the operation took the notice down; nothing else changed.
    expect(controller.getSnapshot()).toEqual({ ...before, notice: '' });
    expect(controller.getSnapshot().analysis).toBe(before.analysis);
    expect(client.clearedIds()).toEqual([]);
  });

  it('discards and clears the shown result when a file is imported', async () => {
    const { client, controller } = await showing('1');
    void controller.importSource(0);
    await client.answer('import_source', { name: 'a.py', text: 'x = 1', bytes: 5 });
    expect(controller.getSnapshot()).toMatchObject({ analysis: null, notice: 'Source imported.', busy: 'import' });
    expect(client.clearedIds()).toEqual(['1']);
    await client.answer('clear_analysis', null);
    expect(controller.getSnapshot()).toMatchObject({ busy: null, notice: 'Source imported.' });
  });

  it.each([
    ['a wrong byte count', { name: 'a.py', text: 'é', bytes: 1 }],
    ['a source over the shown limit', { name: 'a.py', text: 'x'.repeat(65537), bytes: 65537 }],
    ['a list', []],
  ])('refuses %s with the import message', async (_, result) => {
    const { client, controller } = await ready();
    const sources = controller.getSnapshot().sources;
    void controller.importSource(0);
    await client.answer('import_source', result);
    expect(controller.getSnapshot()).toMatchObject({
      error: { code: 'STUDIO_UI_CONTRACT', message: IMPORT_CONTRACT_MESSAGE },
      sources,
    });
  });

  it('applies the default limit while no deployment is shown', async () => {
    const { client, controller } = fresh();
    void controller.importSource(0);
    await client.answer('import_source', { name: 'a.py', text: 'x'.repeat(65536), bytes: 65536 });
    expect(controller.getSnapshot().sources[0].name).toBe('a.py');
  });

  it('drops an import that arrives after an edit', async () => {
    const { client, controller } = await ready();
    void controller.importSource(0);
    controller.edit(1, 'typed = 1');
    await client.answer('import_source', { name: 'a.py', text: 'x', bytes: 1 });
    expect(controller.getSnapshot().sources[0].text).toBe(FIXTURE_SOURCE_A);
    expect(controller.getSnapshot().notice).toBe('');
  });
});

describe('export', () => {
  it('does nothing without an accepted analysis', async () => {
    const { client, controller } = await ready();
    await controller.exportReport(true);
    expect(client.commands()).toEqual(['engine_info']);
  });

  it('passes include as a boolean, true only when exactly true', async () => {
    const { client, controller } = await showing('3');
    for (const include of [undefined, true, 'yes' as unknown as boolean, false]) {
      void controller.exportReport(include);
      await client.answer('export_report', false);
    }
    const sent = client.calls.filter((c) => c.command === 'export_report').map((c) => c.args);
    expect(sent).toEqual([
      { analysisId: '3', includeRepresentation: false },
      { analysisId: '3', includeRepresentation: true },
      { analysisId: '3', includeRepresentation: false },
      { analysisId: '3', includeRepresentation: false },
    ]);
  });

  it.each([
    [true, { notice: 'JSON report saved locally.', error: null }],
    [false, { notice: '', error: null }],
    ['true', { notice: '', error: { code: 'STUDIO_UI_CONTRACT', message: EXPORT_CONTRACT_MESSAGE } }],
    [null, { notice: '', error: { code: 'STUDIO_UI_CONTRACT', message: EXPORT_CONTRACT_MESSAGE } }],
  ])('answers %j with %j', async (result, expected) => {
    const { client, controller } = await showing('3');
    void controller.exportReport();
    await client.answer('export_report', result);
    expect(controller.getSnapshot()).toMatchObject({ ...expected, busy: null });
    expect(controller.getSnapshot().analysis).not.toBeNull();
  });

  it('refuses a second action while one runs, without a message', async () => {
    const { client, controller } = await showing('3');
    void controller.exportReport();
    await controller.importSource(0);
    await controller.inspect();
    await controller.exportReport();
    expect(client.commands().slice(2)).toEqual(['export_report']);
    expect(controller.getSnapshot()).toMatchObject({ busy: 'export', error: null });
  });
});

describe('dismiss', () => {
  it('clears the error and the notice', async () => {
    const { client, controller } = await ready();
    void controller.run();
    await client.answer('analyze_sources', analysisFixture('1'));
    controller.dismiss();
    expect(controller.getSnapshot()).toMatchObject({ notice: '', error: null, analysis: { analysis_id: '1' } });
  });
});
