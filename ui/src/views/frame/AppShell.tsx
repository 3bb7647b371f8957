import { useEffect, useRef, type RefObject } from 'react';
import { ClassificationReport } from '../reports/ClassificationReport';
import { PredictionReport } from '../reports/PredictionReport';
import type { StudioActions, StudioSnapshot, ViewName } from '../studioTypes';
import { WorkspaceView } from '../workspace/WorkspaceView';
import { Header } from './Header';
import { engineState } from './engineState';
import { ErrorBanner, NotificationBanner } from './NotificationBanner';
import { RetryControl } from './RetryControl';
import { StatusBar } from './StatusBar';

export interface AppShellProps {
  readonly snapshot: StudioSnapshot;
  readonly actions: StudioActions;
}

/** True for the run shortcut that the window itself should answer. */
export function isWindowRunShortcut(event: KeyboardEvent): boolean {
  if (event.key !== 'Enter' || !(event.ctrlKey || event.metaKey)) return false;
  if (event.defaultPrevented || event.repeat || event.isComposing) return false;
  // Inside a code editor the pane's own editor action answers the same keys.
  const target = event.target;
  return !(target instanceof Element && target.closest('[data-code-editor]') !== null);
}

/** Moves focus to the visible view's heading each time the view changes. */
function useFocusViewHeading(view: ViewName, body: RefObject<HTMLElement | null>) {
  const shown = useRef(view);
  useEffect(() => {
    if (shown.current === view) return;
    shown.current = view;
    const heading = body.current?.querySelector<HTMLElement>('.view:not([hidden]) h1');
    if (heading === null || heading === undefined) return;
    heading.tabIndex = -1;
    heading.focus({ preventScroll: true });
  }, [view, body]);
}

/** The page frame: header, body with the banner and the views, and the status bar. */
export function AppShell({ snapshot, actions }: AppShellProps) {
  const body = useRef<HTMLElement>(null);
  const { view, analysis, info, busy, engineFailure } = snapshot;
  const engine = engineState(snapshot);
  useFocusViewHeading(view, body);

  useEffect(() => {
    if (view !== 'workspace') return undefined;
    const onKeyDown = (event: KeyboardEvent) => {
      if (!isWindowRunShortcut(event)) return;
      event.preventDefault();
      actions.run();
    };
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
  }, [view, actions]);

  return (
    <div className="app-shell">
      <Header info={info} state={engine} onHome={() => actions.navigate('workspace')} />
      <main ref={body} className="app-body">
        {info === null && engineFailure !== null && <ErrorBanner error={engineFailure} />}
        <NotificationBanner error={snapshot.error} notice={snapshot.notice} onDismiss={actions.dismiss} />
        {info === null && engineFailure !== null && <RetryControl onRetry={actions.refresh} disabled={busy !== null} />}
        <WorkspaceView snapshot={snapshot} actions={actions} hidden={view !== 'workspace'} />
        {view === 'prediction' && analysis !== null && (
          <PredictionReport
            key={analysis.analysis_id}
            analysis={analysis}
            tokenCounts={snapshot.tokenCounts}
            busy={busy !== null}
            actions={actions}
          />
        )}
        {view === 'classification' && analysis !== null && (
          <ClassificationReport
            key={analysis.analysis_id}
            analysis={analysis}
            diagnostic={snapshot.diagnostic}
            busy={busy}
            actions={actions}
          />
        )}
      </main>
      <StatusBar info={info} />
    </div>
  );
}
