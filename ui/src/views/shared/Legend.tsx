export interface LegendItem {
  /** The `legend-*` class that colours the item's square. */
  readonly swatch: string;
  readonly text: string;
}

export interface LegendProps {
  readonly items: readonly LegendItem[];
  /** An extra class for the row, e.g. the monospace legend of the decision drawing. */
  readonly className?: string;
}

/** A row of coloured squares, each followed by its text. */
export function Legend({ items, className }: LegendProps) {
  return (
    <div className={className === undefined ? 'legend' : `legend ${className}`}>
      {items.map((item) => (
        <span key={item.text}>
          <span className={`legend-square ${item.swatch}`} aria-hidden="true" />
          {item.text}
        </span>
      ))}
    </div>
  );
}
