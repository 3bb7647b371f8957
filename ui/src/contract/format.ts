// Text forms shared by every view, so a number or a size reads the same
// wherever it is shown. Rounding is exact (see decimal.ts).
import { formatGrouped, formatRaw, toFixedExact } from './decimal';

export { formatGrouped, formatRaw };
export { utf8ByteLength } from './source';

const NS_PER_SECOND = 1_000_000_000;
const NS_PER_MILLISECOND = 1_000_000;
const NS_PER_MICROSECOND = 1_000;
const KIBIBYTE = 1024;

/** v × 100 to two decimals and "%": 0.5 reads 50.00%. */
export function formatPercent(v: number): string {
  return `${toFixedExact(v, 2, 2)}%`;
}

/**
 * A duration in nanoseconds, in s, ms or µs with 3, 3 and 2 decimals, or as
 * whole ns below 1000. The unit is chosen before rounding, so 999999 ns
 * reads 1000.00 µs; there is no unit above s.
 */
export function formatDuration(ns: number): string {
  if (ns >= NS_PER_SECOND) return `${toFixedExact(ns, 3, -9)} s`;
  if (ns >= NS_PER_MILLISECOND) return `${toFixedExact(ns, 3, -6)} ms`;
  if (ns >= NS_PER_MICROSECOND) return `${toFixedExact(ns, 2, -3)} µs`;
  return `${formatRaw(ns)} ns`;
}

/** A size in bytes: KiB with two decimals from 1024 up, else whole bytes. */
export function formatBytes(n: number): string {
  if (n >= KIBIBYTE) return `${toFixedExact(n / KIBIBYTE, 2)} KiB`;
  return `${formatRaw(n)} B`;
}

/** A snake-case token for reading: every "_" becomes one space. */
export function humanizeToken(value: string): string {
  return value.replaceAll('_', ' ');
}

/** The class name of a prediction's `class_id`. */
export function classLabel(classId: number): string {
  return classId === 1 ? 'Similar' : 'Not similar';
}

/** A value to a fixed number of decimals, exact rounding (6 for a score). */
export function formatFixed(v: number, digits: number): string {
  return toFixedExact(v, digits);
}

/** A signed margin to 6 decimals, "+" when ≥ 0 (zero reads +0.000000). */
export function formatSignedMargin(v: number): string {
  const fixed = toFixedExact(v, 6);
  return v >= 0 ? `+${fixed}` : fixed;
}

/** A whole document as JSON indented by two spaces, numbers in raw form. */
export function formatRawJson(value: unknown): string {
  return JSON.stringify(value, null, 2);
}
