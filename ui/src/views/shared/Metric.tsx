import { InfoTip } from './InfoTip';

export interface MetricProps {
  readonly label: string;
  readonly value: string;
  readonly help?: string;
}

/** A labelled value cell; metrics sit in two-column grids. */
export function Metric({ label, value, help }: MetricProps) {
  return (
    <div className="metric">
      <div className="metric-label">
        <span>{label}</span>
        {help !== undefined && <InfoTip text={help} />}
      </div>
      <div className="metric-value">{value}</div>
    </div>
  );
}
