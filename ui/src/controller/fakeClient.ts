// A StudioClient for tests whose every call waits until the test settles it,
// so a test can delay, fail and reorder native answers at will.
import type { StudioClient } from '../contract/client';
import type { StudioCommand } from '../contract/types';

export interface FakeCall {
  readonly command: StudioCommand;
  readonly args: Readonly<Record<string, unknown>>;
  settled: boolean;
  resolve(value: unknown): void;
  reject(failure: unknown): void;
}

/** Lets pending promise reactions run (the controller's awaits). */
export async function flush(): Promise<void> {
  for (let i = 0; i < 10; i += 1) await Promise.resolve();
}

export class FakeClient implements StudioClient {
  readonly calls: FakeCall[] = [];

  info = (): Promise<unknown> => this.call('engine_info', {});
  analyze = (sourceA: string, sourceB: string): Promise<unknown> => this.call('analyze_sources', { sourceA, sourceB });
  inspect = (analysisId: string): Promise<unknown> => this.call('inspect_representation', { analysisId });
  tokenCounts = (analysisId: string): Promise<unknown> => this.call('count_tokens', { analysisId });
  clear = (analysisId: string): Promise<unknown> => this.call('clear_analysis', { analysisId });
  importSource = (): Promise<unknown> => this.call('import_source', {});
  exportReport = (analysisId: string, includeRepresentation: boolean): Promise<unknown> =>
    this.call('export_report', { analysisId, includeRepresentation });

  /** The commands sent so far, in order. */
  commands(): StudioCommand[] {
    return this.calls.map((call) => call.command);
  }

  /** The identifiers sent with `clear_analysis`, in order. */
  clearedIds(): unknown[] {
    return this.calls.filter((call) => call.command === 'clear_analysis').map((call) => call.args['analysisId']);
  }

  /** The oldest unsettled call of `command`; fails the test when there is none. */
  pending(command: StudioCommand): FakeCall {
    const call = this.calls.find((c) => c.command === command && !c.settled);
    if (call === undefined) throw new Error(`no pending ${command}`);
    return call;
  }

  /** Resolves the oldest pending `command` and lets the controller react. */
  async answer(command: StudioCommand, value: unknown): Promise<void> {
    this.pending(command).resolve(value);
    await flush();
  }

  /** Rejects the oldest pending `command` and lets the controller react. */
  async fail(command: StudioCommand, failure: unknown): Promise<void> {
    this.pending(command).reject(failure);
    await flush();
  }

  private call(command: StudioCommand, args: Readonly<Record<string, unknown>>): Promise<unknown> {
    return new Promise((resolve, reject) => {
      const call: FakeCall = {
        command,
        args,
        settled: false,
        resolve: (value) => {
          call.settled = true;
          resolve(value);
        },
        reject: (failure) => {
          call.settled = true;
          // eslint-disable-next-line @typescript-eslint/prefer-promise-reject-errors -- bridge errors are plain values
          reject(failure);
        },
      };
      this.calls.push(call);
    });
  }
}
