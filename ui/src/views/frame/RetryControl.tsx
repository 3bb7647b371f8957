import { ArrowUpRightIcon } from '../icons';

/** Asks for the engine status again after a failed start. */
export function RetryControl({ onRetry }: { readonly onRetry: () => void }) {
  return (
    <div className="retry-control">
      <button type="button" className="button button-primary" onClick={onRetry}>
        Retry engine status <ArrowUpRightIcon size={16} aria-hidden="true" />
      </button>
    </div>
  );
}
