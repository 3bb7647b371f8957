import type { InterfaceError } from '../../contract/types';
import { ArrowUpRightIcon, CloseIcon, WarningIcon } from '../icons';

export interface NotificationBannerProps {
  readonly error: InterfaceError | null;
  readonly notice: string;
  readonly onDismiss: () => void;
}

/** The error on show, or else the notice; absent when there is neither. */
export function NotificationBanner({ error, notice, onDismiss }: NotificationBannerProps) {
  if (error === null && notice === '') return null;
  const dismiss = (
    <button
      type="button"
      className="icon-button banner-dismiss"
      aria-label="Dismiss notification"
      onClick={onDismiss}
    >
      <CloseIcon size={16} aria-hidden="true" />
    </button>
  );
  if (error !== null) {
    return (
      <div role="alert" className="banner banner-error">
        <WarningIcon size={18} className="banner-icon" aria-hidden="true" />
        <div className="banner-body">
          <p className="banner-message">{error.message}</p>
          <p className="banner-code">{error.code}</p>
        </div>
        {dismiss}
      </div>
    );
  }
  return (
    <div role="status" className="banner banner-notice">
      <ArrowUpRightIcon size={18} className="banner-icon" aria-hidden="true" />
      <div className="banner-body">
        <p className="banner-message">{notice}</p>
      </div>
      {dismiss}
    </div>
  );
}
