import type { Prediction } from '../../contract/types';
import { InfoTip } from '../shared/InfoTip';
import { Panel } from '../shared/Panel';
import { ScoreGauge } from './ScoreGauge';

/** The model's score as a gauge. */
export function ScorePanel({ prediction }: { readonly prediction: Prediction }) {
  return (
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
  );
}
