import { afterEach, describe, expect, it, vi } from 'vitest';
import { BRIDGE_UNAVAILABLE, bridgeInvoke } from './bridge';
import { createStudioClient } from './client';
import { normalizeError } from './errors';

describe('createStudioClient', () => {
  it('sends each method as its command with lower camel case arguments', async () => {
    const invoke = vi.fn((command: string) => Promise.resolve(`${command} result`));
    const client = createStudioClient(invoke);

    await expect(client.info()).resolves.toBe('engine_info result');
    await client.analyze('a = 1', 'b = 2');
    await client.inspect('3');
    await client.clear('3');
    await client.importSource();
    await client.exportReport('3', true);

    expect(invoke.mock.calls).toEqual([
      ['engine_info', {}],
      ['analyze_sources', { sourceA: 'a = 1', sourceB: 'b = 2' }],
      ['inspect_representation', { analysisId: '3' }],
      ['clear_analysis', { analysisId: '3' }],
      ['import_source', {}],
      ['export_report', { analysisId: '3', includeRepresentation: true }],
    ]);
  });

  it('sends each lone surrogate as U+FFFD and keeps pairs, so the bridge gets well-formed text', async () => {
    const invoke = vi.fn(() => Promise.resolve(null));
    await createStudioClient(invoke).analyze('a = "\ud83d"\n', 'b = "\ud83d\ude00\udc00"');
    expect(invoke).toHaveBeenCalledWith('analyze_sources', {
      sourceA: 'a = "\ufffd"\n',
      sourceB: 'b = "\ud83d\ude00\ufffd"',
    });
  });

  it('passes a failure through as it came back', async () => {
    const error = { code: 'STUDIO_BUSY', message: 'An analysis operation is already running.' };
    // The bridge rejects with the StudioError object itself, not an Error.
    // eslint-disable-next-line @typescript-eslint/prefer-promise-reject-errors
    const client = createStudioClient(() => Promise.reject(error));
    await expect(client.clear('1')).rejects.toBe(error);
  });

  it('is immutable', () => {
    const client = createStudioClient(() => Promise.resolve(null));
    expect(Object.isFrozen(client)).toBe(true);
  });
});

describe('bridgeInvoke', () => {
  afterEach(() => {
    Reflect.deleteProperty(window, '__TESSIL__');
  });

  it('forwards to the shell bridge injected into the page', async () => {
    const invoke = vi.fn(() => Promise.resolve({ ok: 1 }));
    Object.defineProperty(window, '__TESSIL__', { value: { invoke }, configurable: true });
    await expect(bridgeInvoke('clear_analysis', { analysisId: '1' })).resolves.toEqual({ ok: 1 });
    expect(invoke).toHaveBeenCalledWith('clear_analysis', { analysisId: '1' });
  });

  it('rejects, as a lost call, outside the desktop shell', async () => {
    const failure: unknown = await bridgeInvoke('engine_info', {}).catch((error: unknown) => error);
    expect(failure).toEqual(new Error(BRIDGE_UNAVAILABLE));
    expect(normalizeError(failure).code).toBe('STUDIO_UI_IPC');
  });

  it('turns a bridge that throws into a rejection', async () => {
    const invoke = (): never => {
      throw new Error('unserialisable');
    };
    Object.defineProperty(window, '__TESSIL__', { value: { invoke }, configurable: true });
    await expect(bridgeInvoke('engine_info', {})).rejects.toThrow('unserialisable');
  });
});
