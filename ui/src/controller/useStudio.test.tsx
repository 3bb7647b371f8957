import { act, render, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { FakeClient } from './fakeClient';
import { StudioController } from './studioController';
import { useStudio } from './useStudio';

function PaneA({ controller, renders }: { controller: StudioController; renders: string[] }) {
  const { sources } = useStudio(controller);
  renders.push(sources[0].text);
  return <p>{sources[0].text || 'empty'}</p>;
}

describe('useStudio', () => {
  it('draws the current snapshot and again after each change only', () => {
    const controller = new StudioController(new FakeClient());
    const renders: string[] = [];
    render(<PaneA controller={controller} renders={renders} />);
    expect(screen.getByText('empty')).toBeInTheDocument();

    act(() => controller.edit(0, 'x = 1'));
    expect(screen.getByText('x = 1')).toBeInTheDocument();

    const count = renders.length;
    act(() => {
      controller.edit(0, 'x = 1');
      controller.dismiss();
    });
    expect(renders).toHaveLength(count);
  });
});
