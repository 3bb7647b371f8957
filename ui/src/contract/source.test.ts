import { describe, expect, it } from 'vitest';
import { EMPTY_SOURCE_MESSAGE, OVERSIZED_SOURCE_MESSAGE, sourceLimit, utf8ByteLength, validateSource } from './source';
import { deploymentFixture } from './fixtures';

describe('utf8ByteLength', () => {
  it.each([
    ['', 0],
    ['a', 1],
    ['\u007f', 1],
    ['\u0080', 2],
    ['é', 2],
    ['\u07ff', 2],
    ['\u0800', 3],
    ['€', 3],
    ['\uffff', 3],
    ['😀', 4],
    ['\ud800', 3], // a lone high surrogate is written as U+FFFD
    ['\udc00', 3], // so is a lone low surrogate
    ['\udc00\ud800', 6], // reversed pair: two lone halves
    ['\ud800a', 4],
    ['a😀é', 7],
  ])('%j is %i bytes', (text, bytes) => {
    expect(utf8ByteLength(text)).toBe(bytes);
  });

  it('agrees with the platform encoder on every code unit', () => {
    const encoder = new TextEncoder();
    const disagreeing: number[] = [];
    for (let unit = 0; unit <= 0xffff; unit += 1) {
      const text = `x${String.fromCharCode(unit)}y`;
      if (utf8ByteLength(text) !== encoder.encode(text).length) disagreeing.push(unit);
    }
    expect(disagreeing).toEqual([]);
  });
});

describe('validateSource', () => {
  it.each([
    ['', EMPTY_SOURCE_MESSAGE],
    [' \t\r\n\v\f', EMPTY_SOURCE_MESSAGE],
    ['\ufeff  \n', EMPTY_SOURCE_MESSAGE],
    ['\u00a0\u1680\u2000\u200a\u2028\u2029\u202f\u205f\u3000', EMPTY_SOURCE_MESSAGE],
    ['\u200b', null], // zero width space is not white space here
    ['\u180e', null], // nor the old Mongolian vowel separator
    ['  x  ', null],
    ['x'.repeat(65536), null],
    ['x'.repeat(65537), OVERSIZED_SOURCE_MESSAGE],
    ['é'.repeat(32768), null],
    [`${'é'.repeat(32768)}x`, OVERSIZED_SOURCE_MESSAGE],
  ])('%#: gives %j', (text, message) => {
    expect(validateSource(text, 65536)).toBe(message);
  });

  it('reports a blank source before its size', () => {
    expect(validateSource(' '.repeat(100), 10)).toBe(EMPTY_SOURCE_MESSAGE);
  });

  it('uses the shown limit, or 64 KiB without a deployment', () => {
    expect(sourceLimit(null)).toBe(65536);
    expect(sourceLimit({ ...deploymentFixture(), max_source_bytes: 100 })).toBe(100);
  });
});
