// Exact decimal forms of doubles. Display rounding works on the exact binary
// value, never on a product like x * 100 that has already been rounded once.

const MANTISSA_BITS = 52n;
const FRACTION_MASK = (1n << MANTISSA_BITS) - 1n;
const EXPONENT_BIAS = 1075;

/** |x| as mantissa × 2^exponent, both integers; x must be finite. */
function binaryParts(x: number): { mantissa: bigint; exponent: number } {
  const view = new DataView(new ArrayBuffer(8));
  view.setFloat64(0, Math.abs(x));
  const bits = view.getBigUint64(0);
  const biased = Number(bits >> MANTISSA_BITS);
  const fraction = bits & FRACTION_MASK;
  if (biased === 0) return { mantissa: fraction, exponent: 1 - EXPONENT_BIAS };
  return { mantissa: fraction | (1n << MANTISSA_BITS), exponent: biased - EXPONENT_BIAS };
}

/**
 * The exact value of x × 10^scale written with `digits` digits after the
 * point, an exact tie going away from zero (0.125 to 2 digits is "0.13").
 * A negative x keeps its "-" even when it rounds to zero; -0 reads as 0.
 * A value that is not finite is written as JavaScript writes it.
 */
export function toFixedExact(x: number, digits: number, scale = 0): string {
  if (!Number.isFinite(x)) return String(x);
  const { mantissa, exponent } = binaryParts(x);
  const power = scale + digits;
  let numerator = mantissa * 10n ** BigInt(Math.max(power, 0));
  let denominator = 10n ** BigInt(Math.max(-power, 0));
  if (exponent >= 0) numerator <<= BigInt(exponent);
  else denominator <<= BigInt(-exponent);

  let units = numerator / denominator;
  if (2n * (numerator % denominator) >= denominator) units += 1n;

  const text = units.toString().padStart(digits + 1, '0');
  const whole = text.slice(0, text.length - digits);
  const fraction = text.slice(text.length - digits);
  const sign = x < 0 ? '-' : '';
  return digits === 0 ? sign + whole : `${sign}${whole}.${fraction}`;
}

/**
 * The shortest decimal digits that read back as the same double: positional
 * for 10^-6 ≤ |v| < 10^21, else with "e" and a signed exponent; zero is "0".
 * This is exactly ECMAScript's Number-to-String conversion.
 */
export function formatRaw(v: number): string {
  return String(v);
}

/** An integer with "," between groups of three digits (14756 reads 14,756). */
export function formatGrouped(n: number): string {
  if (!Number.isSafeInteger(n)) return formatRaw(n);
  const digits = Math.abs(n).toString();
  const grouped = digits.replace(/\B(?=(\d{3})+$)/g, ',');
  return n < 0 ? `-${grouped}` : grouped;
}
