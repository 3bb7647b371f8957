import { LoaderIcon, ScanLineIcon } from '../icons';

export interface RunControlsProps {
  readonly hint: string;
  readonly running: boolean;
  readonly enabled: boolean;
  readonly onRun: () => void;
}

/** The limits line, the live hint and the run button. */
export function RunControls({ hint, running, enabled, onRun }: RunControlsProps) {
  return (
    <div className="run-controls">
      <div className="run-controls-text">
        <p className="run-limits">64 KiB MAX / SOURCE · NO CODE EXECUTION</p>
        <p className="run-hint" aria-live="polite">
          {hint}
        </p>
      </div>
      <button
        type="button"
        className="button button-primary run-button"
        disabled={!enabled}
        aria-keyshortcuts="Control+Enter Meta+Enter"
        onClick={onRun}
      >
        {running ? (
          <LoaderIcon size={18} className="spin" aria-hidden="true" />
        ) : (
          <ScanLineIcon size={18} aria-hidden="true" />
        )}
        <span>{running ? 'Analyzing…' : 'Run analysis'}</span>
        <kbd className="key-cap" aria-hidden="true">
          ⌘/Ctrl ↵
        </kbd>
      </button>
    </div>
  );
}
