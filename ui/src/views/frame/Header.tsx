import type { DeploymentDescriptor } from '../../contract/types';
import { humanizeToken } from '../../contract/format';
import { LOGO_MARK_DATA_URL } from '../brand/logoMark';
import { AlertIcon, LoaderIcon, ShieldCheckIcon } from '../icons';

export interface HeaderProps {
  readonly info: DeploymentDescriptor | null;
  readonly busy: string | null;
  readonly onHome: () => void;
}

/** The model label, e.g. "E10 / SIAMESE CNN", or "NATIVE ENGINE" before a deployment is shown. */
export function modelLabel(info: DeploymentDescriptor | null): string {
  if (info === null) return 'NATIVE ENGINE';
  return `${info.experiment_id} / ${humanizeToken(info.model_family).toUpperCase()}`;
}

function ReadyStatus({ info, busy }: Omit<HeaderProps, 'onHome'>) {
  if (info !== null) {
    return (
      <>
        <ShieldCheckIcon size={15} className="ready-icon-verified" aria-hidden="true" />
        VERIFIED LOCAL
      </>
    );
  }
  if (busy !== null) {
    return (
      <>
        <LoaderIcon size={15} className="spin" aria-hidden="true" />
        INITIALIZING
      </>
    );
  }
  return (
    <>
      <AlertIcon size={15} className="ready-icon-unavailable" aria-hidden="true" />
      UNAVAILABLE
    </>
  );
}

/** The dark page header: the brand button on the left, the engine state on the right. */
export function Header({ info, busy, onHome }: HeaderProps) {
  return (
    <header className="app-header">
      <button
        type="button"
        className="brand-button"
        aria-label="Tessil Studio workspace"
        onClick={onHome}
      >
        <img className="brand-logo" src={LOGO_MARK_DATA_URL} alt="" width={38} height={38} />
        <span className="brand-text">
          <span className="word-mark">
            Tessil <span className="word-mark-accent">AI.</span>
          </span>
          <span className="brand-subline">STUDIO / BREVANDER ENGINE</span>
        </span>
      </button>
      <div className="header-engine">
        <span className="model-label">{modelLabel(info)}</span>
        <span role="status" className="ready-status">
          <ReadyStatus info={info} busy={busy} />
        </span>
      </div>
    </header>
  );
}
