import type { AnalysisResponse, TokenCounts } from '../../contract/types';
import { PageHeading } from '../shared/PageHeading';
import { TruncationNote } from '../shared/TruncationNote';
import type { StudioActions } from '../studioTypes';
import { DecisionPanel } from './DecisionPanel';
import { ExecutionProfilePanel } from './ExecutionProfilePanel';
import { NumericalRecordPanel } from './NumericalRecordPanel';
import { ProvenancePanel } from './ProvenancePanel';
import { RawResponse } from './RawResponse';
import { ReportBar } from './ReportBar';
import { ScorePanel } from './ScorePanel';

export interface PredictionReportProps {
  readonly analysis: AnalysisResponse;
  /** The analysis's token counts, when a source was long enough to be counted. */
  readonly tokenCounts: TokenCounts | null;
  readonly busy: boolean;
  readonly actions: Pick<StudioActions, 'navigate' | 'exportReport'>;
}

/** The numbers of the latest analysis, its stage timings and the verified deployment, one panel each. */
export function PredictionReport({ analysis, tokenCounts, busy, actions }: PredictionReportProps) {
  return (
    <section className="view report-view" aria-label="Prediction report">
      <ReportBar
        busy={busy}
        onBack={() => actions.navigate('workspace')}
        onExport={() => actions.exportReport(false)}
      />
      <PageHeading
        eyebrow="01 / NUMERICAL INTELLIGENCE"
        title="Prediction report"
        subtitle="The numerical decision, execution profile and verified model identity."
      />
      <TruncationNote counts={tokenCounts} />
      <div className="report-grid">
        <ScorePanel prediction={analysis.prediction} />
        <DecisionPanel prediction={analysis.prediction} />
      </div>
      <div className="report-grid">
        <ExecutionProfilePanel timings={analysis.timings_ns} />
        <NumericalRecordPanel analysis={analysis} />
      </div>
      <ProvenancePanel deployment={analysis.deployment} />
      <RawResponse label="Raw native response" response={analysis} />
      <p className="disclaimer">
        Similarity is not proof of plagiarism. The classifier is an analytical aid, not a determination of intent.
      </p>
    </section>
  );
}
