import { describe, expect, it } from 'vitest';
import { CONTRACT_MESSAGE, IPC_MESSAGE, normalizeError, requireContract, StudioUiError } from './errors';

const IPC = { code: 'STUDIO_UI_IPC', message: IPC_MESSAGE };

describe('normalizeError', () => {
  it('keeps the code and message of a studio error and drops the rest', () => {
    const busy = {
      code: 'STUDIO_BUSY',
      message: 'An analysis operation is already running.',
      upstream_code: 'ENGINE_INFERENCE',
    };
    const normalized = normalizeError(busy);
    expect(normalized).toEqual({ code: 'STUDIO_BUSY', message: busy.message });
    expect(Object.keys(normalized)).toEqual(['code', 'message']);
  });

  it.each([
    ['an engine code', { code: 'ENGINE_INFERENCE', message: 'x' }],
    ['the bridge refusing a command', { code: 'BRIDGE_UNKNOWN_COMMAND', message: 'The command does not exist.' }],
    ['a lower-case studio code', { code: 'studio_busy', message: 'x' }],
    ['a bare prefix', { code: 'STUDIO_', message: 'x' }],
    ['a code with a digit', { code: 'STUDIO_E10', message: 'x' }],
    ['a code with a trailing line feed', { code: 'STUDIO_BUSY\n', message: 'x' }],
    ['a missing message', { code: 'STUDIO_BUSY' }],
    ['a numeric message', { code: 'STUDIO_BUSY', message: 1 }],
    ['a plain text', 'STUDIO_BUSY'],
    ['a plain error', new Error('bridge lost')],
    ['null', null],
    ['undefined', undefined],
  ])('turns %s into the IPC error', (_, failure) => {
    expect(normalizeError(failure)).toEqual(IPC);
  });

  it('lets the interface contract error through', () => {
    expect(() => requireContract(false)).toThrow(StudioUiError);
    let raised: unknown;
    try {
      requireContract(false);
    } catch (failure: unknown) {
      raised = failure;
    }
    expect(normalizeError(raised)).toEqual({ code: 'STUDIO_UI_CONTRACT', message: CONTRACT_MESSAGE });
    expect(() => requireContract(true)).not.toThrow();
  });
});
