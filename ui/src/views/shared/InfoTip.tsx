import { useId, useLayoutEffect, useRef, useState } from 'react';
import { InfoIcon } from '../icons';

export interface InfoTipProps {
  readonly text: string;
  /** Inside the result cards and the score panel the tip opens above its button. */
  readonly placement?: 'above' | 'below';
}

/** The least room, in px, an open tooltip keeps from the window's left edge. */
const TIP_WINDOW_MARGIN = 8;

/**
 * How far right a tooltip whose left edge is at `left` must move to stay `margin` px inside
 * the window; 0 when it already does.
 */
function shiftIntoWindow(left: number, margin: number = TIP_WINDOW_MARGIN): number {
  return Math.max(0, margin - left);
}

/** A small "Explanation" button that describes itself by its tooltip. */
export function InfoTip({ text, placement = 'below' }: InfoTipProps) {
  const tooltipId = useId();
  const bubbleRef = useRef<HTMLSpanElement>(null);
  const [open, setOpen] = useState(false);

  // Right-aligned to a tip near the left of the page, the bubble would run off the window
  // and its text be cut; move it right just enough, before it is painted.
  useLayoutEffect(() => {
    const bubble = bubbleRef.current;
    if (!open || bubble === null) return;
    bubble.style.transform = '';
    const shift = shiftIntoWindow(bubble.getBoundingClientRect().left);
    if (shift > 0) bubble.style.transform = `translateX(${shift}px)`;
  }, [open]);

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
      <span ref={bubbleRef} role="tooltip" id={tooltipId} className="info-tip-bubble" hidden={!open}>
        {text}
      </span>
    </span>
  );
}
