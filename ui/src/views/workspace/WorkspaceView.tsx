import { useCallback, useState } from 'react';
import { ArrowUpRightIcon, FlaskIcon, ShieldCheckIcon, SwapIcon } from '../icons';
import { PageHeading } from '../shared/PageHeading';
import type { PaneIndex, StudioActions, StudioSnapshot } from '../studioTypes';
import { ResultCards } from './ResultCards';
import { RunControls } from './RunControls';
import { SourceCard } from './SourceCard';
import { sourceLimit } from '../../contract/source';
import { canRun, hintText } from './workspaceRules';

export interface WorkspaceViewProps {
  readonly snapshot: StudioSnapshot;
  readonly actions: StudioActions;
  /** Hidden while a report is shown; it stays mounted so the editors keep their state. */
  readonly hidden: boolean;
}

const PANES = [0, 1] as const;

// The toolbar's two source actions, both refused while an operation runs.
const TOOLS = [
  { label: ' Load example', Icon: FlaskIcon, action: 'example' },
  { label: ' Swap', Icon: SwapIcon, action: 'swap' },
] as const;

/** The comparison workspace: two source editors, the run controls and the result cards. */
export function WorkspaceView({ snapshot, actions, hidden }: WorkspaceViewProps) {
  const [editorReady, setEditorReady] = useState<readonly [boolean, boolean]>([false, false]);
  const markReady = useCallback((index: PaneIndex) => {
    setEditorReady((ready) => (index === 0 ? [true, ready[1]] : [ready[0], true]));
  }, []);
  const editorsReady = editorReady[0] && editorReady[1];
  const busy = snapshot.busy !== null;
  const limit = sourceLimit(snapshot.info);

  return (
    <section className="view workspace-view" aria-label="Comparison workspace" hidden={hidden}>
      <PageHeading
        eyebrow="00 / WORKSPACE — SOURCE INTELLIGENCE"
        title="Similarity analysis"
        subtitle="Compare Python source code. Your intelligence stays on your device."
        aside={
          <span className="page-index" aria-hidden="true" data-index="00">
            <ArrowUpRightIcon size={40} className="page-index-arrow" />
          </span>
        }
      />
      <div className="workspace-toolbar">
        <span className="toolbar-note">
          <ShieldCheckIcon size={14} aria-hidden="true" />
          {' LOCAL SOURCE ONLY'}
        </span>
        <span className="toolbar-actions">
          {TOOLS.map(({ label, Icon, action }) => (
            <button
              key={action}
              type="button"
              className="button button-secondary"
              disabled={busy}
              onClick={actions[action]}
            >
              <Icon size={16} aria-hidden="true" />
              {label}
            </button>
          ))}
        </span>
      </div>
      <div className="source-cards">
        {PANES.map((index) => (
          <SourceCard
            key={index}
            index={index}
            source={snapshot.sources[index]}
            limit={limit}
            busy={busy}
            onEdit={actions.edit}
            onImport={actions.importSource}
            onClear={actions.clearSource}
            onRun={actions.run}
            onReady={markReady}
          />
        ))}
      </div>
      <RunControls
        hint={hintText(snapshot, editorsReady)}
        running={snapshot.busy === 'analysis'}
        enabled={canRun(snapshot, editorsReady)}
        onRun={actions.run}
      />
      <ResultCards
        analysis={snapshot.analysis}
        tokenCounts={snapshot.tokenCounts}
        threshold={snapshot.info?.threshold ?? null}
        busy={busy}
        onOpen={actions.navigate}
      />
      <p className="disclaimer">Similarity is not proof of plagiarism. Use the result as evidence for human review.</p>
    </section>
  );
}
