import { useState } from 'react';
import type { AnalysisResponse, RepresentationDiagnostic } from '../../contract/types';
import { classLabel, formatDuration, humanizeToken } from '../../contract/format';
import { InfoTip } from '../shared/InfoTip';
import { LoadingIndicator } from '../shared/LoadingIndicator';
import { PageHeading } from '../shared/PageHeading';
import { Panel } from '../shared/Panel';
import { Tag } from '../shared/Tag';
import type { StudioActions } from '../studioTypes';
import { DecisionSpace } from './DecisionSpace';
import { RawResponse } from './RawResponse';
import { ReportBar } from './ReportBar';
import { SequenceRepresentationView } from './SequenceRepresentationView';

export interface ClassificationReportProps {
  readonly analysis: AnalysisResponse;
  readonly diagnostic: RepresentationDiagnostic | null;
  /** The kind of the running operation, or null. */
  readonly busy: string | null;
  readonly actions: Pick<StudioActions, 'navigate' | 'exportReport' | 'inspect'>;
}

function InspectionRequest({ busy, onInspect }: { readonly busy: string | null; readonly onInspect: () => void }) {
  return (
    <Panel title="Representation inspection">
      {busy === 'diagnostics' ? (
        <LoadingIndicator text="Reconstructing canonical representation…" />
      ) : (
        <div className="inspection-request">
          <p>Inspect the representation for this analysis.</p>
          <button type="button" className="button button-primary" disabled={busy !== null} onClick={onInspect}>
            Load representation
          </button>
        </div>
      )}
    </Panel>
  );
}

/** The decision and, once inspected, the exact representation the model was given. */
export function ClassificationReport({ analysis, diagnostic, busy, actions }: ClassificationReportProps) {
  const [includeRepresentation, setIncludeRepresentation] = useState(false);
  const { prediction, deployment } = analysis;
  const held = diagnostic !== null;
  return (
    <section className="view report-view" aria-label="Classification report">
      <ReportBar
        busy={busy !== null}
        onBack={() => actions.navigate('workspace')}
        onExport={() => actions.exportReport(held && includeRepresentation)}
        include={held ? { checked: includeRepresentation, onChange: setIncludeRepresentation } : undefined}
      />
      <PageHeading
        eyebrow="02 / REPRESENTATION INTELLIGENCE"
        title="Inside the decision"
        subtitle="Explore the canonical inputs used by the active model, not a causal explanation."
      />
      <Panel
        eyebrow="01 / NATIVE CLASS"
        title={classLabel(prediction.class_id)}
        aside={<Tag>{`${deployment.experiment_id} / ${humanizeToken(deployment.representation)}`}</Tag>}
      >
        <DecisionSpace prediction={prediction} />
        <p className="small muted">
          Binary decision supplied by the verified engine. Diagnostic extraction runs separately on the same source
          snapshot.
        </p>
      </Panel>
      {diagnostic === null ? (
        <InspectionRequest busy={busy} onInspect={actions.inspect} />
      ) : (
        <>
          <SequenceRepresentationView
            representation={diagnostic.representation}
            experimentId={deployment.experiment_id}
          />
          <p className="reconstruction-line">
            {`Canonical reconstruction · ${formatDuration(diagnostic.diagnostic_ns)}`}
            <InfoTip text="This is a deterministic reconstruction using the same inputs and verified vocabulary. Its duration is not part of the original prediction timing." />
          </p>
          <RawResponse label="Raw diagnostic response" response={diagnostic} />
        </>
      )}
      <p className="disclaimer">
        Derived representations may reveal information about source code. Export them only when intended.
      </p>
    </section>
  );
}
