import { useState } from 'react';
import type { SequencePairRepresentation } from '../../contract/types';
import { formatBytes } from '../../contract/format';
import { Legend, type LegendItem } from '../shared/Legend';
import { Metric } from '../shared/Metric';
import { Panel } from '../shared/Panel';
import { ArchitectureSchematic } from './ArchitectureSchematic';
import { DefinitionList } from './DefinitionList';
import { FrequencyProfile } from './FrequencyProfile';
import { SequenceGrid } from './SequenceGrid';
import type { SequenceMode } from './sequenceGridModel';

const MODES: readonly { readonly mode: SequenceMode; readonly label: string }[] = [
  { mode: 'tokens', label: 'Token IDs' },
  { mode: 'mask', label: 'Window mask' },
];

const LEGENDS: Readonly<Record<SequenceMode, readonly LegendItem[]>> = {
  tokens: [
    { swatch: 'legend-brand', text: ' Learned token' },
    { swatch: 'legend-accent', text: ' UNK (1)' },
    { swatch: 'legend-pad', text: ' PAD (0)' },
  ],
  mask: [
    { swatch: 'legend-accent', text: ' Valid convolution window' },
    { swatch: 'legend-pad', text: ' Excluded window' },
  ],
};

/** The inspected pair: both grids, the frequency profile, the architecture and provenance. */
export function SequenceRepresentationView({
  representation,
  experimentId,
}: {
  readonly representation: SequencePairRepresentation;
  readonly experimentId: string;
}) {
  const [mode, setMode] = useState<SequenceMode>('tokens');
  const { first, second, kernel_width: kernelWidth } = representation;
  return (
    <>
      <Panel
        eyebrow="02 / CANONICAL INPUT"
        title="Neural representation"
        aside={
          <div className="segmented" role="group" aria-label="Sequence display">
            {MODES.map((option) => (
              <button
                key={option.mode}
                type="button"
                className="segmented-option"
                aria-pressed={mode === option.mode}
                onClick={() => setMode(option.mode)}
              >
                {option.label}
              </button>
            ))}
          </div>
        }
      >
        <p className="small muted">
          Inspect every position with your pointer or arrow keys. Token IDs are categorical, not activation strengths.
        </p>
        <Legend items={LEGENDS[mode]} />
        <div className="report-grid">
          <SequenceGrid side="A" sequence={first} mode={mode} kernelWidth={kernelWidth} />
          <SequenceGrid side="B" sequence={second} mode={mode} kernelWidth={kernelWidth} />
        </div>
      </Panel>
      <div className="report-grid">
        <Panel eyebrow="03 / TOKEN STATISTICS" title="Frequency profile">
          <FrequencyProfile first={first.token_ids} second={second.token_ids} />
        </Panel>
        <Panel eyebrow="04 / ARCHITECTURE" title="One encoder, two sources">
          <ArchitectureSchematic
            experimentId={experimentId}
            sequenceLength={representation.sequence_length}
            kernelWidth={kernelWidth}
          />
          <div className="metric-grid">
            <Metric label="Positions / source" value={String(representation.sequence_length)} />
            <Metric label="Kernel width" value={String(kernelWidth)} />
            <Metric label="Embedding dimensions" value="16" />
            <Metric label="Convolution filters" value="32" />
          </div>
        </Panel>
      </div>
      <Panel eyebrow="05 / IDENTITY" title="Sequence provenance">
        <DefinitionList
          rows={[
            { label: 'Input payload', value: formatBytes(representation.payload_bytes) },
            {
              label: 'Canonical vocabulary digest',
              value: representation.vocabulary_digest,
              wide: true,
            },
          ]}
        />
        <p className="small muted">
          The native interface provides retained counts, not original pre-truncation token counts.
        </p>
      </Panel>
    </>
  );
}
