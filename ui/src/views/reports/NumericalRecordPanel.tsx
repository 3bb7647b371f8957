import type { AnalysisResponse } from '../../contract/types';
import { formatBytes, formatRaw } from '../../contract/format';
import { Metric } from '../shared/Metric';
import { Panel } from '../shared/Panel';

/** Every number of the analysis exactly as the engine gave it, without display rounding. */
export function NumericalRecordPanel({ analysis }: { readonly analysis: AnalysisResponse }) {
  const { prediction } = analysis;
  return (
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
  );
}
