// The views' one way to read the controller: a snapshot through React's
// external-store hook, redrawn after each change.
import { useSyncExternalStore } from 'react';
import type { StudioSnapshot } from './snapshot';
import type { StudioController } from './studioController';

export function useStudio(controller: StudioController): StudioSnapshot {
  return useSyncExternalStore(controller.subscribe, controller.getSnapshot);
}
