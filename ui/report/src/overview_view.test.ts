import { describe, expect, it } from 'vitest';
import { readDocument } from './document';
import { overviewView } from './overview_view';

const summary = {
  files: 3,
  usable: 2,
  skipped: 1,
  submissions: 2,
  base_files: 0,
  pairs_scored: 1,
  pairs_listed: 1,
  pairs_at_or_above_threshold: 0,
  threshold: 0.5,
};
const overview = (extra: object) =>
  overviewView(
    readDocument(JSON.stringify({ kind: 'tessil-compare', schema_version: 1, summary: { ...summary, ...extra } })),
  );
const title = (view: HTMLElement) => view.querySelector('#empty-submissions');

describe('overviewView', () => {
  it('lists the submission folders that had no usable file', () => {
    const view = overview({ empty_submissions: ['subs/erin', 'subs/<b>frank</b>'] });
    const list = title(view)!.closest('section')!;
    expect(title(view)!.textContent).toBe('Submissions with no usable file (2): not compared');
    expect([...list.querySelectorAll('li')].map((li) => li.textContent)).toEqual(['subs/erin', 'subs/<b>frank</b>']);
    expect(list.querySelector('b')).toBeNull();
  });

  it.each([[{ empty_submissions: [] }], [{}]])('shows no such list when there is none (%j)', (extra) => {
    expect(title(overview(extra))).toBeNull();
  });
});
