import { describe, expect, it } from 'vitest';
import { pythonSyntax } from './python_syntax';

const coloured = (text: string) => pythonSyntax(text).map((span) => [text.slice(span.start, span.end), span.kind]);

describe('pythonSyntax', () => {
  it.each([
    [
      'def f(x): return None',
      [
        ['def', 'keyword'],
        ['f', 'name'],
        ['return', 'keyword'],
        ['None', 'constant'],
      ],
    ],
    [
      'x = "a # b"  # note',
      [
        ['"a # b"', 'string'],
        ['# note', 'comment'],
      ],
    ],
    [
      's = rb\'\\x00\' + f"{y}"',
      [
        ["rb'\\x00'", 'string'],
        ['f"{y}"', 'string'],
      ],
    ],
    ['t = """one\n"two"\n"""\nz', [['"""one\n"two"\n"""', 'string']]],
    [
      'n = 0x1F + 1_000.5e-3j + .5',
      [
        ['0x1F', 'number'],
        ['1_000.5e-3j', 'number'],
        ['.5', 'number'],
      ],
    ],
    [
      '@app.route\nclass C: print(len(self))',
      [
        ['@app.route', 'decorator'],
        ['class', 'keyword'],
        ['C', 'name'],
        ['print', 'builtin'],
        ['len', 'builtin'],
        ['self', 'builtin'],
      ],
    ],
    ['naïve = αβ', []],
    [
      'a # one\r# two\n#',
      [
        ['# one', 'comment'],
        ['# two', 'comment'],
        ['#', 'comment'],
      ],
    ],
  ])('colours %j', (text, expected) => {
    expect(coloured(text)).toEqual(expected);
  });

  it('never fails on text that is not Python, and leaves unterminated strings at their line or the end', () => {
    expect(coloured("x = 'open\ny = '''never closed")).toEqual([
      ["'open", 'string'],
      ["'''never closed", 'string'],
    ]);
    expect(() => pythonSyntax('\u0000\u2028 ) ( @ 1e ` $ \ud800')).not.toThrow();
  });
});
