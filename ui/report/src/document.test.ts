import { describe, expect, it } from 'vitest';
import { readDocument } from './document';
import { formatCommandLine } from './format';

describe('readDocument', () => {
  it.each([
    ['[]', 'not a comparison document'],
    ['null', 'not a comparison document'],
    ['{"kind":"tessil-compare","schema_version":3}', 'schema version 1 or 2'],
    ['{"kind":"other","schema_version":1}', 'schema version 1 or 2'],
  ])('refuses %s', (text, message) => {
    expect(() => readDocument(text)).toThrow(message);
  });

  it('reads a schema 2 document under the names the views know', () => {
    const doc = readDocument(
      JSON.stringify({
        kind: 'tessil-compare',
        schema_version: 2,
        summary: { threshold: 0.5, pairs: 6 },
        groups: [{ submissions: ['a', 'b'], pairs: 1, max_similarity: 0.75 }],
        pairs: [
          {
            similarity: 0.75,
            model_score: 0.9,
            model_logit: 2.5,
            file_pairs: [{ file_a: 0, file_b: 1, similarity: 0.75, model_logit: 2.5 }],
          },
        ],
      }),
    );
    expect(doc.summary.pairs_scored).toBe(6);
    expect(doc.groups[0]!.max_score).toBe(0.75);
    expect([doc.pairs[0]!.score, doc.pairs[0]!.logit]).toEqual([0.75, 2.5]);
    expect([doc.pairs[0]!.file_pairs[0]!.score, doc.pairs[0]!.file_pairs[0]!.logit]).toEqual([0.75, 2.5]);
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
