import type { AnalysisResponse, TokenCounts } from '../../contract/types';
import { classLabel, formatPercent } from '../../contract/format';
import { ArrowUpRightIcon } from '../icons';
import { InfoTip } from '../shared/InfoTip';
import { TruncationNote } from '../shared/TruncationNote';
import type { ViewName } from '../studioTypes';

export interface ResultCardsProps {
  readonly analysis: AnalysisResponse | null;
  /** Its token counts, when a source was long enough to be counted. */
  readonly tokenCounts: TokenCounts | null;
  /** The shown deployment's threshold, for the class card's tick before any analysis. */
  readonly threshold: number | null;
  readonly busy: boolean;
  readonly onOpen: (view: ViewName) => void;
}

interface CardProps {
  readonly variant: 'score' | 'class';
  readonly eyebrow: string;
  readonly tip: string;
  readonly linkLabel: string;
  readonly linkEnabled: boolean;
  readonly onOpen: () => void;
  readonly valueKey: string;
  readonly value: string;
  readonly caption: string;
  readonly fill: number;
  readonly tick: number | null;
}

function percentOf(fraction: number): string {
  return `${fraction * 100}%`;
}

function ResultCard(card: CardProps) {
  return (
    <article className={`result-card result-card-${card.variant}`}>
      <div className="result-card-head">
        <p className="result-card-eyebrow">{card.eyebrow}</p>
        <InfoTip text={card.tip} placement="above" />
        <button
          type="button"
          className="result-card-link"
          aria-label={card.linkLabel}
          title={card.linkLabel}
          disabled={!card.linkEnabled}
          onClick={card.onOpen}
        >
          <ArrowUpRightIcon size={18} aria-hidden="true" />
        </button>
      </div>
      <p key={card.valueKey} className="result-card-value">
        {card.value}
      </p>
      <p className="result-card-caption">{card.caption}</p>
      <div className="result-card-track" aria-hidden="true">
        <span className="result-card-fill" style={{ width: percentOf(card.fill) }} />
        {card.tick !== null && <span className="result-card-tick" style={{ left: percentOf(card.tick) }} />}
      </div>
    </article>
  );
}

/** The score and class cards under the run controls. */
export function ResultCards({ analysis, tokenCounts, threshold, busy, onOpen }: ResultCardsProps) {
  const linkEnabled = analysis !== null && !busy;
  const prediction = analysis?.prediction;
  const valueKey = analysis?.analysis_id ?? 'none';
  return (
    <div className="result-cards" aria-live="polite">
      <ResultCard
        variant="score"
        eyebrow="01 / MODEL SCORE"
        tip="The model's score expressed as a percentage. It is not a percentage of copied lines or necessarily a calibrated probability."
        linkLabel="Open prediction report"
        linkEnabled={linkEnabled}
        onOpen={() => onOpen('prediction')}
        valueKey={valueKey}
        value={prediction ? formatPercent(prediction.score) : '—'}
        caption={prediction ? 'Explore native prediction' : 'Run an analysis to reveal the score'}
        fill={prediction?.score ?? 0}
        tick={null}
      />
      <ResultCard
        variant="class"
        eyebrow="02 / CLASSIFICATION"
        tip="The native class compares the score with its verified decision threshold. A feature or sequence report describes model inputs, not causal attribution."
        linkLabel="Open classification and representation report"
        linkEnabled={linkEnabled}
        onOpen={() => onOpen('classification')}
        valueKey={valueKey}
        value={prediction ? classLabel(prediction.class_id) : '—'}
        caption={prediction ? 'Explore the representation' : 'Native model decision'}
        fill={prediction?.score ?? 0}
        tick={prediction?.threshold ?? threshold}
      />
      <TruncationNote counts={tokenCounts} />
    </div>
  );
}
