import { useId, useState } from 'react';
import { InfoIcon } from '../icons';

export interface InfoTipProps {
  readonly text: string;
  /** Inside the result cards and the score panel the tip opens above its button. */
  readonly placement?: 'above' | 'below';
}

/** A small "Explanation" button that describes itself by its tooltip. */
export function InfoTip({ text, placement = 'below' }: InfoTipProps) {
  const tooltipId = useId();
  const [open, setOpen] = useState(false);
  return (
    <span
      className={`info-tip info-tip-${placement}`}
      onPointerEnter={() => setOpen(true)}
      onPointerLeave={() => setOpen(false)}
    >
      <button
        type="button"
        className="info-tip-button"
        aria-label="Explanation"
        aria-describedby={tooltipId}
        aria-expanded={open}
        onClick={() => setOpen(true)}
        onFocus={() => setOpen(true)}
        onBlur={() => setOpen(false)}
        onKeyDown={(event) => {
          if (event.key === 'Escape') setOpen(false);
        }}
      >
        <InfoIcon size={14} aria-hidden="true" />
      </button>
      <span role="tooltip" id={tooltipId} className="info-tip-bubble" hidden={!open}>
        {text}
      </span>
    </span>
  );
}
