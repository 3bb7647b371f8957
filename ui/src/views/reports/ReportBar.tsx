import { ArrowLeftIcon, DownloadIcon } from '../icons';
import { InfoTip } from '../shared/InfoTip';

export interface IncludeChoice {
  readonly checked: boolean;
  readonly onChange: (checked: boolean) => void;
}

export interface ReportBarProps {
  readonly busy: boolean;
  readonly onBack: () => void;
  readonly onExport: () => void;
  /** The "Include derived representation" check box; only while an inspection is held. */
  readonly include?: IncludeChoice | undefined;
}

/** The bar at the top of both reports: back to the workspace, and export. */
export function ReportBar({ busy, onBack, onExport, include }: ReportBarProps) {
  return (
    <div className="report-bar">
      <button type="button" className="button button-secondary" onClick={onBack}>
        <ArrowLeftIcon size={16} aria-hidden="true" />
        {' Workspace'}
      </button>
      <div className="report-bar-actions">
        {include !== undefined && (
          <span className="include-choice">
            <label>
              <input
                type="checkbox"
                checked={include.checked}
                disabled={busy}
                onChange={(event) => include.onChange(event.target.checked)}
              />
              {' Include derived representation '}
            </label>
            <InfoTip text="Token IDs and feature values may reveal information about your code. Export them only when intended." />
          </span>
        )}
        <button type="button" className="button button-primary" disabled={busy} onClick={onExport}>
          <DownloadIcon size={16} aria-hidden="true" />
          {' Export JSON'}
        </button>
      </div>
    </div>
  );
}
