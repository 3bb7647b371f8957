import { useLayoutEffect } from 'react';
import type { DeploymentDescriptor } from '../../contract/types';
import { humanizeToken } from '../../contract/format';
import { LOGO_MARK_DATA_URL } from '../brand/logoMark';
import { AlertIcon, LoaderIcon, ShieldCheckIcon } from '../icons';
import { firstPaintFacesLoaded, headerLogoLoaded } from '../../firstPaint';
import type { EngineState } from './engineState';

export interface HeaderProps {
  readonly info: DeploymentDescriptor | null;
  readonly state: EngineState;
  readonly onHome: () => void;
}

/** The model label, e.g. "E10 / SIAMESE CNN", or "NATIVE ENGINE" before a deployment is shown. */
export function modelLabel(info: DeploymentDescriptor | null): string {
  if (info === null) return 'NATIVE ENGINE';
  return `${info.experiment_id} / ${humanizeToken(info.model_family).toUpperCase()}`;
}

const READY_STATUS = {
  verified: {
    text: 'VERIFIED LOCAL',
    icon: <ShieldCheckIcon size={15} className="ready-icon-verified" aria-hidden="true" />,
  },
  initializing: { text: 'INITIALIZING', icon: <LoaderIcon size={15} className="spin" aria-hidden="true" /> },
  unavailable: {
    text: 'UNAVAILABLE',
    icon: <AlertIcon size={15} className="ready-icon-unavailable" aria-hidden="true" />,
  },
} as const;

/**
 * The ready status. Each state it shows is marked on the page's performance timeline
 * ("engine-state:" and its text, with whether the first paint's faces and the logo were
 * loaded) in the frame that first draws it; the start-up benchmark and the end-to-end tests
 * read the marks.
 */
function ReadyStatus({ state }: { readonly state: EngineState }) {
  const { text, icon } = READY_STATUS[state];
  // Scheduled as the state is committed, so that the mark falls in the frame that paints it.
  useLayoutEffect(() => {
    const frame = requestAnimationFrame(() => {
      performance.mark(`engine-state:${text}`, {
        detail: { facesLoaded: firstPaintFacesLoaded(), logoLoaded: headerLogoLoaded() },
      });
    });
    return () => cancelAnimationFrame(frame);
  }, [text]);
  return (
    <span role="status" className="ready-status">
      {icon}
      {text}
    </span>
  );
}

/** The dark page header: the brand button on the left, the engine state on the right. */
export function Header({ info, state, onHome }: HeaderProps) {
  return (
    <header className="app-header">
      <button
        type="button"
        className="brand-button"
        aria-label="Tessil AI. Studio / Brevander Engine workspace"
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
        <ReadyStatus state={state} />
      </div>
    </header>
  );
}
