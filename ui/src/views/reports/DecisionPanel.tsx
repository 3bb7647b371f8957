import type { Prediction } from '../../contract/types';
import { classLabel, formatRaw, formatSignedMargin } from '../../contract/format';
import { InfoTip } from '../shared/InfoTip';
import { Metric } from '../shared/Metric';
import { Panel } from '../shared/Panel';
import { DecisionSpace } from './DecisionSpace';

/** The class the model returned, where the score fell against the threshold, and the margin. */
export function DecisionPanel({ prediction }: { readonly prediction: Prediction }) {
  return (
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
        <Metric label="Class identifier" value={formatRaw(prediction.class_id)} help="1 = similar, 0 = not similar." />
      </div>
    </Panel>
  );
}
