import { describe, expect, it } from 'vitest';
import { overviewView } from './overview_view';
import { fixtureDocument } from './test_fixture';

const overview = (emptySubmissions: string[]) => {
  const doc = fixtureDocument();
  doc.summary.empty_submissions = emptySubmissions;
  return overviewView(doc);
};
const title = (view: HTMLElement) => view.querySelector('#empty-submissions');

describe('overviewView', () => {
  it('lists the submission folders that had no usable file', () => {
    const view = overview(['subs/erin', 'subs/<b>frank</b>']);
    const list = title(view)!.closest('section')!;
    expect(title(view)!.textContent).toBe('Submissions with no usable file (2): not compared');
    expect([...list.querySelectorAll('li')].map((li) => li.textContent)).toEqual(['subs/erin', 'subs/<b>frank</b>']);
    expect(list.querySelector('b')).toBeNull();
  });

  it('shows no such list when there is none', () => {
    expect(title(overview([]))).toBeNull();
  });
});
