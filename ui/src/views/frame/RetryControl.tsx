import { ArrowUpRightIcon } from '../icons';

export interface RetryControlProps {
  readonly onRetry: () => void;
  /** Refused while an operation runs; it stays in place so that nothing below it moves. */
  readonly disabled: boolean;
}

/** Asks for the engine status again after a failed start. */
export function RetryControl({ onRetry, disabled }: RetryControlProps) {
  return (
    <div className="retry-control">
      <button type="button" className="button button-primary" disabled={disabled} onClick={onRetry}>
        Retry engine status <ArrowUpRightIcon size={16} aria-hidden="true" />
      </button>
    </div>
  );
}
