import { LoaderIcon } from '../icons';

/** A status region with a turning loader and a text. */
export function LoadingIndicator({ text }: { readonly text: string }) {
  return (
    <div role="status" className="loading-indicator">
      <LoaderIcon size={24} className="spin" aria-hidden="true" />
      <span>{text}</span>
    </div>
  );
}
