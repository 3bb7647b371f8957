import { describe, expect, it } from 'vitest';
import { formatGrouped, formatRaw, toFixedExact } from './decimal';
import {
  classLabel,
  formatBytes,
  formatDuration,
  formatFixed,
  formatPercent,
  formatRawJson,
  formatSignedMargin,
  humanizeToken,
} from './format';

describe('toFixedExact rounds the exact binary value, ties away from zero', () => {
  it.each([
    // 0.125 is exact in binary: a true tie, so it goes up.
    [0.125, 2, '0.13'],
    [-0.125, 2, '-0.13'],
    // 2.675 is stored as 2.67499999999999982236431605997495353221893310546875.
    [2.675, 2, '2.67'],
    // 1.005 is stored just below the tie; Math.round(x * 100) would say 1.01.
    [1.005, 2, '1.00'],
    // 0.145 is stored just below the tie, 1.5e-6 just above it.
    [0.145, 2, '0.14'],
    [1.5e-6, 5, '0.00000'],
    [1.5e-6, 6, '0.000002'],
    [0.5, 0, '1'],
    [2.5, 0, '3'],
    [0, 2, '0.00'],
    [-0, 6, '0.000000'],
    [-1e-7, 6, '-0.000000'],
    [1, 6, '1.000000'],
    [0.1, 20, '0.10000000000000000555'],
    [5e-324, 2, '0.00'],
    [1e21, 1, '1000000000000000000000.0'],
    [2 ** 60, 0, '1152921504606846976'],
  ])('%s to %i digits is %s', (x, digits, expected) => {
    expect(toFixedExact(x, digits)).toBe(expected);
  });

  it('scales by a power of ten before rounding, exactly', () => {
    expect(toFixedExact(0.125, 2, 2)).toBe('12.50');
    expect(toFixedExact(1005, 2, -3)).toBe('1.01');
    expect(toFixedExact(0.0012345, 2, 2)).toBe('0.12');
  });

  it('agrees with toFixed, which also rounds the exact value, on random doubles', () => {
    // A deterministic generator so a failure names a reproducible value.
    let seed = 0x2545f491;
    const next = (): number => {
      seed = (Math.imul(seed, 1103515245) + 12345) >>> 0;
      return seed / 2 ** 32;
    };
    for (let i = 0; i < 2000; i += 1) {
      const x = (next() - 0.5) * 10 ** Math.floor(next() * 12 - 6);
      const digits = Math.floor(next() * 8);
      expect(toFixedExact(x, digits), `${x} to ${digits}`).toBe(x.toFixed(digits));
    }
  });

  it('writes non-finite values as JavaScript does', () => {
    expect(toFixedExact(Number.NaN, 2)).toBe('NaN');
    expect(toFixedExact(-Infinity, 2)).toBe('-Infinity');
  });
});

describe('formatPercent', () => {
  it.each([
    [0.5, '50.00%'],
    [1, '100.00%'],
    [0, '0.00%'],
    [0.00125, '0.13%'],
    [0.123456, '12.35%'],
    [0.999999, '100.00%'],
  ])('%s reads %s', (v, expected) => {
    expect(formatPercent(v)).toBe(expected);
  });
});

describe('formatDuration chooses the unit before rounding', () => {
  it.each([
    [0, '0 ns'],
    [999, '999 ns'],
    [1000, '1.00 µs'],
    [1500, '1.50 µs'],
    [1005, '1.01 µs'],
    [999999, '1000.00 µs'],
    [1000000, '1.000 ms'],
    [2500000, '2.500 ms'],
    [999999999, '1000.000 ms'],
    [3000000000, '3.000 s'],
    [3600000000000, '3600.000 s'],
  ])('%i ns reads %s', (ns, expected) => {
    expect(formatDuration(ns)).toBe(expected);
  });
});

describe('formatBytes', () => {
  it.each([
    [0, '0 B'],
    [1023, '1023 B'],
    [1024, '1.00 KiB'],
    [65536, '64.00 KiB'],
    [65537, '64.00 KiB'],
    [1029, '1.00 KiB'],
    [1030, '1.01 KiB'],
    [2 * 1024 * 1024, '2048.00 KiB'],
  ])('%i reads %s', (n, expected) => {
    expect(formatBytes(n)).toBe(expected);
  });
});

describe('number forms of the report views', () => {
  it.each([
    [0.5, '+0.500000'],
    [0, '+0.000000'],
    [-0, '+0.000000'],
    [-0.25, '-0.250000'],
    [-1e-9, '-0.000000'],
    [5e-7, '+0.000000'],
    [1.5e-6, '+0.000002'],
  ])('signed margin %s reads %s', (v, expected) => {
    expect(formatSignedMargin(v)).toBe(expected);
  });

  it('writes fixed decimals with exactly the stated digits', () => {
    expect(formatFixed(0.5, 6)).toBe('0.500000');
    expect(formatFixed(0.12345, 4)).toBe('0.1235');
  });

  it.each([
    [0, '0'],
    [999, '999'],
    [14756, '14,756'],
    [1000000, '1,000,000'],
    [9007199254740991, '9,007,199,254,740,991'],
  ])('grouped %i reads %s', (n, expected) => {
    expect(formatGrouped(n)).toBe(expected);
  });

  it.each([
    [0, '0'],
    [-0, '0'],
    [1, '1'],
    [0.5, '0.5'],
    [0.00001, '0.00001'],
    [0.000001, '0.000001'],
    [1e-7, '1e-7'],
    [1.5e-7, '1.5e-7'],
    [1e21, '1e+21'],
    [123456789012345680000, '123456789012345680000'],
    [0.1 + 0.2, '0.30000000000000004'],
  ])('raw %s reads %s', (v, expected) => {
    expect(formatRaw(v)).toBe(expected);
  });

  it('indents a raw document by two spaces in the order received', () => {
    expect(formatRawJson({ b: 1e-7, a: [true] })).toBe('{\n  "b": 1e-7,\n  "a": [\n    true\n  ]\n}');
  });
});

describe('labels', () => {
  it('humanizes every underscore and keeps case', () => {
    expect(humanizeToken('siamese_cnn')).toBe('siamese cnn');
    expect(humanizeToken('A__B_c')).toBe('A  B c');
  });

  it('names the class by its identifier', () => {
    expect(classLabel(1)).toBe('Similar');
    expect(classLabel(0)).toBe('Not similar');
  });
});
