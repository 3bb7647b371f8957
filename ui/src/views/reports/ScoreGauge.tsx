import { formatPercent } from '../../contract/format';

const CX = 160;
const CY = 164;
const ARC = `M 34 ${CY} A 126 126 0 0 1 286 ${CY}`;
const TICKS = Array.from({ length: 11 }, (_, t) => (Math.PI * t) / 10);

/** The half-circle score gauge, drawn in the current text colour. */
export function ScoreGauge({ score }: { readonly score: number }) {
  const percent = formatPercent(score);
  return (
    <svg className="score-gauge" viewBox="0 0 320 202" role="img" aria-label={`Native model score ${percent}`}>
      <title>{`Native model score ${percent}`}</title>
      <path d={ARC} pathLength={100} className="score-gauge-track" />
      <path d={ARC} pathLength={100} className="score-gauge-value" strokeDasharray={`${score * 100} 100`} />
      {TICKS.map((a, t) => (
        <line
          key={t}
          className="score-gauge-tick"
          x1={CX - 145 * Math.cos(a)}
          y1={CY - 145 * Math.sin(a)}
          x2={CX - 138 * Math.cos(a)}
          y2={CY - 138 * Math.sin(a)}
        />
      ))}
      <text x={CX} y={135} textAnchor="middle" className="score-gauge-percent">
        {percent}
      </text>
      <text x={CX} y={156} textAnchor="middle" className="score-gauge-label">
        NATIVE SCORE
      </text>
      <text x={25} y={188} className="score-gauge-end">
        0.00
      </text>
      <text x={295} y={188} textAnchor="end" className="score-gauge-end">
        1.00
      </text>
    </svg>
  );
}
