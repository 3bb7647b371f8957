// The one place that knows how the page reaches the native command bridge.
// The shell injects `window.__TESSIL__.invoke(name, args)`, which settles
// with the parsed JSON result or rejects with the command's error value.
import type { StudioCommand } from './types';

/** Sends one command with its argument object; settles as the bridge does. */
export type Invoke = (command: StudioCommand, args: Readonly<Record<string, unknown>>) => Promise<unknown>;

interface TessilBridge {
  readonly invoke: (command: string, args: unknown) => Promise<unknown>;
}

declare global {
  interface Window {
    readonly __TESSIL__?: TessilBridge;
  }
}

/** The bridge's own failure when the page runs outside the desktop shell. */
export const BRIDGE_UNAVAILABLE = 'The native command bridge is not available.';

/**
 * Invokes a command through the shell's bridge, looked up at call time. A
 * missing bridge rejects with a plain error, which normalises to the IPC
 * error like any other lost call.
 */
export const bridgeInvoke: Invoke = (command, args) => {
  const bridge = window.__TESSIL__;
  if (bridge === undefined || typeof bridge.invoke !== 'function') {
    return Promise.reject(new Error(BRIDGE_UNAVAILABLE));
  }
  try {
    return Promise.resolve(bridge.invoke(command, args));
  } catch (failure: unknown) {
    return Promise.reject(failure instanceof Error ? failure : new Error(String(failure)));
  }
};
