import { describe, expect, it } from 'vitest';
import { mayExceedWindow, truncationNotes } from './modelWindow';

describe('the model window', () => {
  it('counts tokens only for a source that can hold more than 1024', () => {
    expect(mayExceedWindow(1024)).toBe(false);
    expect(mayExceedWindow(1025)).toBe(true);
  });

  it('names each source longer than 1024 tokens, A first, with its count', () => {
    const counts = (a: number, b: number) => ({
      schema_version: 1 as const,
      analysis_id: '1',
      source_a_tokens: a,
      source_b_tokens: b,
    });
    expect(truncationNotes(null)).toEqual([]);
    expect(truncationNotes(counts(1024, 3))).toEqual([]);
    expect(truncationNotes(counts(19012, 1025))).toEqual([
      'Source A has 19,012 tokens; only its first and last 512 were compared.',
      'Source B has 1,025 tokens; only its first and last 512 were compared.',
    ]);
  });
});
