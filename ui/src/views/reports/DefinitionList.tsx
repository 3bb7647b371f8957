export interface DefinitionRow {
  readonly label: string;
  readonly value: string;
  /** Digests take a row of their own across both columns, left-aligned and selectable. */
  readonly wide?: boolean;
}

/** Labels and right-aligned monospace values in two columns (one on a narrow window). */
export function DefinitionList({ rows }: { readonly rows: readonly DefinitionRow[] }) {
  return (
    <dl className="deployment-list">
      {rows.map((row) => (
        <div key={row.label} className={row.wide ? 'definition definition-wide' : 'definition'}>
          <dt>{row.label}</dt>
          <dd>{row.value}</dd>
        </div>
      ))}
    </dl>
  );
}
