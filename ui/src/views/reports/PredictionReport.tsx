import type { AnalysisResponse, TokenCounts } from '../../contract/types';
import { classLabel, formatBytes, formatRaw, formatSignedMargin } from '../../contract/format';
import { InfoTip } from '../shared/InfoTip';
import { Metric } from '../shared/Metric';
import { PageHeading } from '../shared/PageHeading';
import { Panel } from '../shared/Panel';
import { Tag } from '../shared/Tag';
import { TruncationNote } from '../shared/TruncationNote';
import type { StudioActions } from '../studioTypes';
import { DecisionSpace } from './DecisionSpace';
import { DeploymentList } from './DeploymentList';
import { RawResponse } from './RawResponse';
import { ReportBar } from './ReportBar';
import { ScoreGauge } from './ScoreGauge';
import { TimingBreakdown } from './TimingBreakdown';

export interface PredictionReportProps {
  readonly analysis: AnalysisResponse;
  /** The analysis's token counts, when a source was long enough to be counted. */
  readonly tokenCounts: TokenCounts | null;
  readonly busy: boolean;
  readonly actions: Pick<StudioActions, 'navigate' | 'exportReport'>;
}

/** The numbers of the latest analysis, its stage timings and the verified deployment. */
export function PredictionReport({ analysis, tokenCounts, busy, actions }: PredictionReportProps) {
  const { prediction, deployment } = analysis;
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
        <Panel
          className="score-panel"
          eyebrow="01 / NATIVE OUTPUT"
          title="Similarity score"
          aside={
            <InfoTip
              placement="above"
              text="The raw score is mapped to a percentage for readability. It does not measure copied lines or necessarily a calibrated probability."
            />
          }
        >
          <ScoreGauge score={prediction.score} />
          <p className="score-panel-caption">Model output · Native inference</p>
        </Panel>
        <Panel
          eyebrow="02 / DECISION"
          title={classLabel(prediction.class_id)}
          aside={
            <InfoTip text="The displayed class is returned directly by the model. Threshold comparison is inclusive at equality." />
          }
        >
          <DecisionSpace prediction={prediction} />
          <div className="metric-grid">
            <Metric
              label="Signed margin"
              value={formatSignedMargin(prediction.signed_margin)}
              help="Score minus the native threshold."
            />
            <Metric
              label="Class identifier"
              value={formatRaw(prediction.class_id)}
              help="1 = similar, 0 = not similar."
            />
          </div>
        </Panel>
      </div>
      <div className="report-grid">
        <Panel eyebrow="03 / COMPUTATION" title="Execution profile">
          <TimingBreakdown timings={analysis.timings_ns} />
          <p className="small muted">
            Single local execution, not an official benchmark. Native timings exclude diagnostics and UI.
          </p>
        </Panel>
        <Panel eyebrow="04 / PRECISION" title="Numerical record">
          <div className="metric-grid">
            <Metric
              label="Raw score"
              value={formatRaw(prediction.score)}
              help="The model's score exactly as the native engine produced it, without display rounding."
            />
            <Metric
              label="Logit"
              value={formatRaw(prediction.logit)}
              help="Native output before the sigmoid score transformation."
            />
            <Metric label="Threshold" value={formatRaw(prediction.threshold)} />
            <Metric
              label="Parity tolerance"
              value={prediction.parity_tolerance === null ? 'Not supplied' : formatRaw(prediction.parity_tolerance)}
              help="Predefined numerical parity tolerance, not a confidence interval."
            />
            <Metric label="Source A" value={formatBytes(analysis.source_a_bytes)} />
            <Metric label="Source B" value={formatBytes(analysis.source_b_bytes)} />
          </div>
        </Panel>
      </div>
      <Panel eyebrow="05 / PROVENANCE" title="Verified deployment" aside={<Tag>{deployment.experiment_id}</Tag>}>
        <DeploymentList info={deployment} />
      </Panel>
      <RawResponse label="Raw native response" response={analysis} />
      <p className="disclaimer">
        Similarity is not proof of plagiarism. The classifier is an analytical aid, not a determination of intent.
      </p>
    </section>
  );
}
