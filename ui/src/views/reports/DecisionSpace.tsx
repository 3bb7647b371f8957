import { classLabel, formatFixed, formatRaw } from '../../contract/format';
import type { Prediction } from '../../contract/types';
import { Legend } from '../shared/Legend';

const LEFT = 20;
const WIDTH = 360;
const TICKS = Array.from({ length: 11 }, (_, t) => LEFT + 36 * t);

/** The score on the unit axis, with the threshold and the similar side marked. */
export function DecisionSpace({ prediction }: { readonly prediction: Prediction }) {
  const { score, threshold } = prediction;
  const thresholdX = LEFT + WIDTH * threshold;
  const title = `Score ${formatRaw(score)}, threshold ${formatRaw(threshold)}, native decision ${classLabel(prediction.class_id)}`;
  return (
    <div className="decision-space">
      <svg viewBox="0 0 400 114" role="img" aria-label={title}>
        <title>{title}</title>
        <rect x={LEFT} y={41} width={WIDTH} height={18} rx={2} className="decision-axis" />
        <rect x={thresholdX} y={41} width={LEFT + WIDTH - thresholdX} height={18} className="decision-similar" />
        {TICKS.map((x) => (
          <line key={x} x1={x} y1={64} x2={x} y2={70} className="decision-tick" />
        ))}
        <line x1={thresholdX} y1={24} x2={thresholdX} y2={76} className="decision-threshold" />
        <circle cx={LEFT + WIDTH * score} cy={50} r={7} className="decision-score" />
        <text x={20} y={90} className="decision-label">
          0.0
        </text>
        <text x={380} y={90} textAnchor="end" className="decision-label">
          1.0
        </text>
        <text x={20} y={15} className="decision-label">
          DECISION SPACE
        </text>
      </svg>
      <Legend
        className="decision-legend"
        items={[
          { swatch: 'legend-carbon', text: ` Threshold ${formatFixed(threshold, 6)}` },
          { swatch: 'legend-brand', text: ` Score ${formatFixed(score, 6)}` },
        ]}
      />
    </div>
  );
}
