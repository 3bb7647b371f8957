import type { InterfaceError } from '../../contract/types';
import { ArrowUpRightIcon, CloseIcon, WarningIcon } from '../icons';

export interface NotificationBannerProps {
  readonly error: InterfaceError | null;
  readonly notice: string;
  readonly onDismiss: () => void;
}

function DismissButton({ onDismiss }: { readonly onDismiss: () => void }) {
  return (
    <button type="button" className="icon-button banner-dismiss" aria-label="Dismiss notification" onClick={onDismiss}>
      <CloseIcon size={16} aria-hidden="true" />
    </button>
  );
}

/** An error's message and code; with `onDismiss`, a close button too. */
export function ErrorBanner({ error, onDismiss }: { readonly error: InterfaceError; readonly onDismiss?: () => void }) {
  return (
    <div role="alert" className="banner banner-error">
      <WarningIcon size={18} className="banner-icon" aria-hidden="true" />
      <div className="banner-body">
        <p className="banner-message">{error.message}</p>
        <p className="banner-code">{error.code}</p>
      </div>
      {onDismiss !== undefined && <DismissButton onDismiss={onDismiss} />}
    </div>
  );
}

/** The error on show, or else the notice; absent when there is neither. */
export function NotificationBanner({ error, notice, onDismiss }: NotificationBannerProps) {
  if (error !== null) return <ErrorBanner error={error} onDismiss={onDismiss} />;
  if (notice === '') return null;
  return (
    <div role="status" className="banner banner-notice">
      <ArrowUpRightIcon size={18} className="banner-icon" aria-hidden="true" />
      <div className="banner-body">
        <p className="banner-message">{notice}</p>
      </div>
      <DismissButton onDismiss={onDismiss} />
    </div>
  );
}
