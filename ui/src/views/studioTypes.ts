// What the views read and call: the controller's snapshot, and its actions as plain
// functions (bound, with their promises left to the controller, which reports every failure
// through the snapshot).
import type { PaneIndex, StudioController, ViewName } from '../controller';

export type { OperationKind, PaneIndex, SourceRecord, StudioSnapshot, ViewName } from '../controller';

export interface StudioActions {
  readonly refresh: () => void;
  readonly edit: (pane: PaneIndex, text: string) => void;
  readonly clearSource: (pane: PaneIndex) => void;
  readonly example: () => void;
  readonly swap: () => void;
  readonly run: () => void;
  readonly navigate: (view: ViewName) => void;
  readonly inspect: () => void;
  readonly importSource: (pane: PaneIndex) => void;
  readonly exportReport: (includeRepresentation: boolean) => void;
  readonly dismiss: () => void;
}

/** The controller's actions for the views; each call goes straight to the controller. */
export function bindActions(controller: StudioController): StudioActions {
  return Object.freeze({
    refresh: () => void controller.refresh(),
    edit: (pane: PaneIndex, text: string) => controller.edit(pane, text),
    clearSource: (pane: PaneIndex) => controller.clearSource(pane),
    example: () => controller.example(),
    swap: () => controller.swap(),
    run: () => void controller.run(),
    navigate: (view: ViewName) => controller.navigate(view),
    inspect: () => void controller.inspect(),
    importSource: (pane: PaneIndex) => void controller.importSource(pane),
    exportReport: (includeRepresentation: boolean) => void controller.exportReport(includeRepresentation),
    dismiss: () => controller.dismiss(),
  });
}
