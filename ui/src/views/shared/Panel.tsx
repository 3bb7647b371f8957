import type { ReactNode } from 'react';

export interface PanelProps {
  readonly eyebrow?: string;
  readonly title: ReactNode;
  /** An item at the right of the head: a tag, a tip or a control. */
  readonly aside?: ReactNode;
  readonly className?: string;
  readonly children?: ReactNode;
}

/** A framed report section with an eyebrow, a title and an optional item at the right. */
export function Panel({ eyebrow, title, aside, className, children }: PanelProps) {
  return (
    <section className={className ? `panel ${className}` : 'panel'}>
      <div className="panel-head">
        <div className="panel-heading">
          {eyebrow !== undefined && <p className="eyebrow">{eyebrow}</p>}
          <h2 className="panel-title">{title}</h2>
        </div>
        {aside !== undefined && <div className="panel-aside">{aside}</div>}
      </div>
      {children}
    </section>
  );
}
