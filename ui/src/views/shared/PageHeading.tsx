import type { ReactNode } from 'react';

export interface PageHeadingProps {
  readonly eyebrow: string;
  readonly title: string;
  readonly subtitle: string;
  /** Optional content at the right, e.g. the workspace's decorative index. */
  readonly aside?: ReactNode;
}

/** The heading of a view: its title is the page's first-level heading. */
export function PageHeading({ eyebrow, title, subtitle, aside }: PageHeadingProps) {
  return (
    <div className="page-heading">
      <div className="page-heading-text">
        <p className="eyebrow">{eyebrow}</p>
        <h1 className="view-title">
          {title}
          <span className="full-stop">.</span>
        </h1>
        <p className="page-subtitle">{subtitle}</p>
      </div>
      {aside}
    </div>
  );
}
