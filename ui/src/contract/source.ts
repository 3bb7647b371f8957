// Sizes and the local check of a source before it is sent. Sizes are UTF-8
// bytes everywhere, so the counters agree with what the engine measures.
import type { DeploymentDescriptor } from './types';

/** The source limit while no deployment is shown. */
export const DEFAULT_SOURCE_LIMIT = 65536;

export const EMPTY_SOURCE_MESSAGE = 'Enter Python source code.';
export const OVERSIZED_SOURCE_MESSAGE = 'Source exceeds the UTF-8 byte limit.';

// Exactly the white space the native emptiness check shares; not `trim()`,
// whose set follows the JavaScript engine's Unicode version.
const BLANK = /^[\t-\r \u00a0\u1680\u2000-\u200a\u2028\u2029\u202f\u205f\u3000\ufeff]*$/;

/**
 * The number of bytes of the text's UTF-8 encoding. A lone surrogate cannot
 * be encoded and counts as the three bytes of U+FFFD, as the encoder writes it.
 */
export function utf8ByteLength(text: string): number {
  let bytes = 0;
  for (let i = 0; i < text.length; i += 1) {
    const unit = text.charCodeAt(i);
    if (unit < 0x80) {
      bytes += 1;
    } else if (unit < 0x800) {
      bytes += 2;
    } else if (unit >= 0xd800 && unit <= 0xdbff && isLowSurrogate(text.charCodeAt(i + 1))) {
      bytes += 4;
      i += 1;
    } else {
      bytes += 3;
    }
  }
  return bytes;
}

// In a `u` regular expression a surrogate that belongs to a pair is part of its code point,
// so this matches only the lone ones.
const LONE_SURROGATE = /[\ud800-\udfff]/gu;

/**
 * The text with each lone surrogate replaced by U+FFFD: what the bridge can carry as UTF-8,
 * and exactly what `utf8ByteLength` already counted.
 */
export function wellFormedText(text: string): string {
  return text.replace(LONE_SURROGATE, '\ufffd');
}

function isLowSurrogate(unit: number): boolean {
  return unit >= 0xdc00 && unit <= 0xdfff;
}

/** True when the text holds nothing but white space. */
export function isBlankSource(text: string): boolean {
  return BLANK.test(text);
}

/**
 * The one local check made before sending: a message when the source is
 * blank or longer than `limit` UTF-8 bytes, else null.
 */
export function validateSource(text: string, limit: number): string | null {
  if (isBlankSource(text)) return EMPTY_SOURCE_MESSAGE;
  if (utf8ByteLength(text) > limit) return OVERSIZED_SOURCE_MESSAGE;
  return null;
}

/** The byte limit in force: the shown deployment's, else the default. */
export function sourceLimit(info: DeploymentDescriptor | null): number {
  return info === null ? DEFAULT_SOURCE_LIMIT : info.max_source_bytes;
}
