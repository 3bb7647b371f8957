// What the window says about the engine. Until the first answer of `engine_info` it is only
// starting; once that answer is a failure it stays unavailable (with its reason and the
// retry) until a retry runs or a deployment is shown.
import type { StudioSnapshot } from '../studioTypes';

export type EngineState = 'verified' | 'initializing' | 'unavailable';

export function engineState({
  info,
  busy,
  engineFailure,
}: Pick<StudioSnapshot, 'info' | 'busy' | 'engineFailure'>): EngineState {
  if (info !== null) return 'verified';
  if (engineFailure !== null && busy !== 'initialize') return 'unavailable';
  return 'initializing';
}
