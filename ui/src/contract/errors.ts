// The interface error: every failure reaches the views as one code and message.
import type { InterfaceError } from './types';

export const CONTRACT_CODE = 'STUDIO_UI_CONTRACT';
export const IPC_CODE = 'STUDIO_UI_IPC';

export const CONTRACT_MESSAGE = 'The native response is incompatible with this version of Studio.';
export const IMPORT_CONTRACT_MESSAGE = 'The imported source response is invalid.';
export const EXPORT_CONTRACT_MESSAGE = 'Invalid export response.';
export const IPC_MESSAGE = 'The native operation did not complete. Try again in the desktop application.';

const STUDIO_CODE = /^STUDIO_[A-Z_]+$/;

/**
 * An interface error raised inside the interface (a refused response). It is
 * an `Error` so that it carries a stack, and it normalises to itself.
 */
export class StudioUiError extends Error implements InterfaceError {
  readonly code: string;

  constructor(code: string, message: string) {
    super(message);
    this.name = 'StudioUiError';
    this.code = code;
  }
}

/**
 * Does nothing when `condition` holds; otherwise raises the contract error
 * ("STUDIO_UI_CONTRACT") with the given message, by default the one for an
 * incompatible native response.
 */
export function requireContract(condition: boolean, message: string = CONTRACT_MESSAGE): asserts condition {
  if (!condition) throw new StudioUiError(CONTRACT_CODE, message);
}

/**
 * Turns any failure value into an interface error. A value whose `code` is a
 * `STUDIO_` code and whose `message` is a string keeps exactly those two (an
 * `upstream_code` is dropped); anything else, from a lost bridge call to a
 * plain text, becomes "STUDIO_UI_IPC".
 */
export function normalizeError(failure: unknown): InterfaceError {
  if (typeof failure === 'object' && failure !== null) {
    const { code, message } = failure as { code?: unknown; message?: unknown };
    if (typeof code === 'string' && STUDIO_CODE.test(code) && typeof message === 'string') {
      return { code, message };
    }
  }
  return { code: IPC_CODE, message: IPC_MESSAGE };
}
