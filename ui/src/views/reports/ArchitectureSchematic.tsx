export interface ArchitectureSchematicProps {
  readonly experimentId: string;
  readonly sequenceLength: number;
  readonly kernelWidth: number;
}

const COLUMN_WIDTH = 240;
const COLUMNS = [
  { side: 'A', x: 32 },
  { side: 'B', x: 328 },
] as const;
const MEET = { x: 300, y: 166 };
const TITLE = 'E10 shared encoder architecture, schematic; no measured activations';
const GRID_LINES = Array.from({ length: 34 }, (_, i) => i * 18);

/** A fixed drawing of the shared encoder and comparison head; no measured values. */
export function ArchitectureSchematic({ experimentId, sequenceLength, kernelWidth }: ArchitectureSchematicProps) {
  const windows = sequenceLength - kernelWidth + 1;
  return (
    <figure className="architecture">
      <svg viewBox="0 0 600 244" role="img" aria-label={TITLE}>
        <title>{TITLE}</title>
        <rect x={0} y={0} width={600} height={244} className="architecture-ground" />
        <g className="architecture-grid">
          {GRID_LINES.filter((x) => x <= 600).map((x) => (
            <line key={`v${x}`} x1={x} y1={0} x2={x} y2={244} />
          ))}
          {GRID_LINES.filter((y) => y <= 244).map((y) => (
            <line key={`h${y}`} x1={0} y1={y} x2={600} y2={y} />
          ))}
        </g>
        {COLUMNS.map(({ side, x }) => {
          const centre = x + COLUMN_WIDTH / 2;
          return (
            <g key={side}>
              <rect x={x} y={15} width={COLUMN_WIDTH} height={33} rx={3} className="architecture-input" />
              <text x={centre} y={29} textAnchor="middle" className="architecture-input-title">
                {`SOURCE ${side} · ${sequenceLength} TOKENS`}
              </text>
              <text x={centre} y={42} textAnchor="middle" className="architecture-input-note">
                ENCODED IDS + MASK
              </text>
              <line x1={centre} y1={48} x2={centre} y2={62} className="architecture-connector" />
              <rect x={x} y={62} width={COLUMN_WIDTH} height={74} rx={3} className="architecture-encoder" />
              <text x={centre} y={84} textAnchor="middle" className="architecture-encoder-title">
                SHARED ENCODER
              </text>
              <text x={centre} y={104} textAnchor="middle" className="architecture-encoder-line">
                {`Embedding ${sequenceLength} × 16`}
              </text>
              <text x={centre} y={122} textAnchor="middle" className="architecture-encoder-line">
                {`Conv1D ${windows} × 32 → Pool 32`}
              </text>
              <polyline
                points={`${centre},136 ${centre},151 ${MEET.x},151 ${MEET.x},${MEET.y}`}
                className="architecture-connector"
              />
            </g>
          );
        })}
        <rect x={192} y={166} width={216} height={36} rx={3} className="architecture-head" />
        <text x={300} y={188} textAnchor="middle" className="architecture-head-title">
          SYMMETRIC COMPARISON HEAD
        </text>
        <line x1={300} y1={202} x2={300} y2={218} className="architecture-connector" />
        <text x={300} y={234} textAnchor="middle" className="architecture-output">
          {`${experimentId} / LOGIT → SCORE → CLASS`}
        </text>
      </svg>
      <figcaption className="small muted">
        Architecture schematic only. Internal embedding vectors, convolution activations and feature attributions are
        not exposed by this native interface.
      </figcaption>
    </figure>
  );
}
