// The document gives byte ranges into each file's UTF-8 text; the page holds
// the text as UTF-16. This maps one onto the other.

/**
 * For every UTF-8 byte offset 0..bytes of `text`, the UTF-16 index where the
 * character holding that byte starts (so an offset inside a character falls
 * back to its start, and `bytes` maps to `text.length`).
 */
export function utf16IndexOfByte(text: string): Uint32Array {
  let bytes = 0;
  for (const character of text) bytes += utf8Length(character.codePointAt(0) ?? 0);
  const map = new Uint32Array(bytes + 1);
  let byte = 0;
  let index = 0;
  for (const character of text) {
    const length = utf8Length(character.codePointAt(0) ?? 0);
    map.fill(index, byte, byte + length);
    byte += length;
    index += character.length;
  }
  map[byte] = index;
  return map;
}

function utf8Length(codePoint: number): number {
  if (codePoint < 0x80) return 1;
  if (codePoint < 0x800) return 2;
  if (codePoint < 0x10000) return 3;
  return 4;
}

/** A byte offset clamped into the map and turned into a UTF-16 index. */
export function toIndex(map: Uint32Array, byte: number): number {
  const clamped = Math.max(0, Math.min(map.length - 1, Math.trunc(byte)));
  return map[clamped] ?? 0;
}

/** The length of `text` in UTF-8 bytes (an unpaired surrogate counts as U+FFFD, 3 bytes). */
export function utf8ByteLength(text: string): number {
  let bytes = 0;
  for (let i = 0; i < text.length; i++) {
    const unit = text.charCodeAt(i);
    if (unit < 0x80) bytes += 1;
    else if (unit < 0x800) bytes += 2;
    else if (unit >= 0xd800 && unit < 0xdc00 && i + 1 < text.length && (text.charCodeAt(i + 1) & 0xfc00) === 0xdc00) {
      bytes += 4;
      i += 1;
    } else bytes += 3;
  }
  return bytes;
}
