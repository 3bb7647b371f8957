// Python syntax colouring for the pair view. It only colours: it scans
// loosely, never fails, and leaves whatever it does not recognise plain, so
// a submission that is not valid Python still reads as its text.

export type SyntaxKind = 'comment' | 'string' | 'number' | 'keyword' | 'constant' | 'builtin' | 'decorator' | 'name';

/** A coloured span in UTF-16 indices of the text, half-open. */
export interface SyntaxSpan {
  start: number;
  end: number;
  kind: SyntaxKind;
}

const KEYWORDS = new Set(
  (
    'and as assert async await break class continue def del elif else except finally for from global if import ' +
    'in is lambda nonlocal not or pass raise return try while with yield match case type'
  ).split(' '),
);
const CONSTANTS = new Set(['True', 'False', 'None']);
const BUILTINS = new Set(
  (
    'abs all any bool bytes callable chr dict dir divmod enumerate filter float format frozenset getattr hasattr ' +
    'hash id input int isinstance issubclass iter len list map max min next object open ord pow print property ' +
    'range repr reversed round set setattr slice sorted str sum super tuple type vars zip self cls'
  ).split(' '),
);

const STRING =
  /(?:[rRbBuUfF]{1,2})?(?:'''[\s\S]*?(?:'''|$(?![\s\S]))|"""[\s\S]*?(?:"""|$(?![\s\S]))|'(?:\\[\s\S]|[^'\\\n])*(?:'|$)|"(?:\\[\s\S]|[^"\\\n])*(?:"|$))/my;
const NUMBER =
  /(?:0[xX][0-9a-fA-F_]+|0[bB][01_]+|0[oO][0-7_]+|(?:\d[\d_]*\.?[\d_]*|\.\d[\d_]*)(?:[eE][+-]?\d[\d_]*)?[jJ]?)/y;
const IDENTIFIER = /[\p{L}\p{Nl}_][\p{L}\p{Nl}\p{Mn}\p{Mc}\p{Nd}\p{Pc}]*/uy;
const COMMENT = /#[^\r\n]*/y;
const DECORATOR = /@[\p{L}\p{Nl}_][\p{L}\p{Nl}\p{Mn}\p{Mc}\p{Nd}\p{Pc}.]*/uy;

function matchAt(pattern: RegExp, text: string, at: number): number {
  pattern.lastIndex = at;
  return pattern.test(text) ? pattern.lastIndex : at;
}

function atLineStart(text: string, at: number): boolean {
  for (let i = at - 1; i >= 0; i--) {
    const c = text[i];
    if (c === '\n' || c === '\r') return true;
    if (c !== ' ' && c !== '\t') return false;
  }
  return true;
}

function identifierKind(word: string, previousWord: string): SyntaxKind | null {
  if (KEYWORDS.has(word)) return 'keyword';
  if (CONSTANTS.has(word)) return 'constant';
  if (previousWord === 'def' || previousWord === 'class') return 'name';
  if (BUILTINS.has(word)) return 'builtin';
  return null;
}

/** The coloured spans of `text`, in order and not overlapping. */
export function pythonSyntax(text: string): SyntaxSpan[] {
  const spans: SyntaxSpan[] = [];
  let previousWord = '';
  let at = 0;
  while (at < text.length) {
    const c = text.charAt(at);
    let end: number;
    if (c === '#') {
      end = matchAt(COMMENT, text, at);
      spans.push({ start: at, end, kind: 'comment' });
    } else if ((end = matchAt(STRING, text, at)) > at) {
      spans.push({ start: at, end, kind: 'string' });
    } else if ((end = matchAt(NUMBER, text, at)) > at) {
      spans.push({ start: at, end, kind: 'number' });
    } else if ((end = matchAt(IDENTIFIER, text, at)) > at) {
      const word = text.slice(at, end);
      const kind = identifierKind(word, previousWord);
      if (kind !== null) spans.push({ start: at, end, kind });
      previousWord = word;
    } else if (c === '@' && atLineStart(text, at) && (end = matchAt(DECORATOR, text, at)) > at) {
      spans.push({ start: at, end, kind: 'decorator' });
    } else {
      end = at + 1;
      if (c !== ' ' && c !== '\t') previousWord = '';
    }
    at = end;
  }
  return spans;
}
