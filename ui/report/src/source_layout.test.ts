import { describe, expect, it } from 'vitest';
import { layOutSource } from './source_layout';
import { pythonSyntax } from './python_syntax';
import { toIndex, utf16IndexOfByte } from './utf8_offsets';

describe('utf16IndexOfByte', () => {
  it('maps UTF-8 byte offsets to UTF-16 indices, inner bytes to their character', () => {
    const text = 'aé€😀b'; // 1, 2, 3 and 4 bytes; the emoji is two UTF-16 units
    const map = utf16IndexOfByte(text);
    expect(Array.from(map)).toEqual([0, 1, 1, 2, 2, 2, 3, 3, 3, 3, 5, 6]);
    expect(toIndex(map, 99)).toBe(text.length);
    expect(toIndex(map, -4)).toBe(0);
  });
});

describe('layOutSource', () => {
  const text = 'if a:\r\n    b = 1\rc\n';
  const lines = layOutSource(text, pythonSyntax(text), {
    fragments: [
      { start: 10, end: 15 },
      { start: 0, end: 13 },
    ],
    starter: [{ start: 0, end: 2 }],
    taskForced: [],
    windows: [
      { start: 3, end: 5 },
      { start: 4, end: 12 },
    ],
  });
  const look = lines.map((line) =>
    line.segments.map((s) => [text.slice(s.start, s.end), s.syntax, s.fragment, s.starter, s.windows]),
  );

  it('splits at every newline form and at every change of look', () => {
    expect(lines.map((line) => line.number)).toEqual([1, 2, 3]);
    expect(look).toEqual([
      [
        ['if', 'keyword', 1, true, 0],
        [' ', null, 1, false, 0],
        ['a', null, 1, false, 1],
        [':', null, 1, false, 2],
      ],
      [
        ['   ', null, 1, false, 1],
        [' b', null, 0, false, 1],
        [' = ', null, 0, false, 0],
        ['1', 'number', -1, false, 0],
      ],
      [['c', null, -1, false, 0]],
    ]);
  });

  it('ends a segment where a window starts or ends, though the next window covers it too', () => {
    const adjacent = 'def f(x): pass';
    const [line] = layOutSource(adjacent, [], {
      fragments: [],
      starter: [],
      taskForced: [],
      windows: [
        { start: 4, end: 8 },
        { start: 8, end: 14 },
      ],
    });
    expect(line!.segments.map((s) => [adjacent.slice(s.start, s.end), s.windows])).toEqual([
      ['def ', 0],
      ['f(x)', 1],
      [': pass', 1],
    ]);
  });

  it('gives an empty text one empty line', () => {
    expect(layOutSource('', [], { fragments: [], starter: [], taskForced: [], windows: [] })).toEqual([
      { number: 1, segments: [] },
    ]);
  });
});
