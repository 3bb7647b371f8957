// The four segments of a pipeline's measured time, in display order.
import type { StageTimings } from './types';

export interface TimingSegment {
  readonly name: string;
  /** Nanoseconds. */
  readonly value: number;
  /** A CSS colour: a design token reference. */
  readonly color: string;
}

/**
 * Validation, representation, inference and the residual "Other measured
 * time" (total minus the three stages, never negative for checked timings).
 */
export function timingSegments(timings: StageTimings): readonly TimingSegment[] {
  const { validate, represent, infer, total } = timings;
  return [
    { name: 'Source validation', value: validate, color: 'var(--graphite)' },
    { name: 'Representation', value: represent, color: 'var(--brand-accent)' },
    { name: 'Native inference', value: infer, color: 'var(--brand-hover)' },
    { name: 'Other measured time', value: total - validate - represent - infer, color: 'var(--border)' },
  ];
}
