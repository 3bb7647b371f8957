import type { ReactNode } from 'react';

/** A small monospace label on the secondary surface. */
export function Tag({ children }: { readonly children: ReactNode }) {
  return <span className="tag">{children}</span>;
}
