import { describe, expect, it } from 'vitest';
import { readDocument } from './document';
import { formatCommandLine } from './format';

describe('readDocument', () => {
  it.each([
    ['[]', 'not a comparison document'],
    ['null', 'not a comparison document'],
    ['{"kind":"tessil-compare","schema_version":2}', 'schema version 1'],
    ['{"kind":"other","schema_version":1}', 'schema version 1'],
  ])('refuses %s', (text, message) => {
    expect(() => readDocument(text)).toThrow(message);
  });

  it('gives the lists a document may leave out as empty', () => {
    const doc = readDocument('{"kind":"tessil-compare","schema_version":1,"summary":{"threshold":0.5}}');
    expect([doc.files, doc.pairs, doc.groups, doc.sources, doc.histogram.counts]).toEqual([[], [], [], {}, []]);
  });
});

describe('formatCommandLine', () => {
  it('quotes what a shell would split or expand, so the line can be run again', () => {
    expect(formatCommandLine(['tessil', 'compare', '--min-score=0.5', 'my subs/', "it's", '', '$HOME', 'a;b'])).toBe(
      `tessil compare --min-score=0.5 'my subs/' 'it'\\''s' '' '$HOME' 'a;b'`,
    );
  });
});
