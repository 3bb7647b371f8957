import { fireEvent, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import { InfoTip } from './InfoTip';

describe('InfoTip', () => {
  it('describes its button by the tooltip, opened by focus or pointer and closed by Escape, blur or leave', async () => {
    render(<InfoTip text="Score minus the native threshold." />);
    const tip = screen.getByRole('button', { name: 'Explanation' });
    expect(tip).toHaveAccessibleDescription('Score minus the native threshold.');
    expect(tip).toHaveAttribute('aria-expanded', 'false');
    expect(screen.queryByRole('tooltip')).toBeNull();

    await userEvent.tab();
    expect(tip).toHaveFocus();
    expect(tip).toHaveAttribute('aria-expanded', 'true');
    expect(screen.getByRole('tooltip')).toHaveTextContent('Score minus the native threshold.');
    await userEvent.keyboard('{Escape}');
    expect(tip).toHaveAttribute('aria-expanded', 'false');
    await userEvent.click(tip);
    expect(tip).toHaveAttribute('aria-expanded', 'true');
    await userEvent.tab();
    expect(tip).toHaveAttribute('aria-expanded', 'false');

    const wrapper = tip.parentElement as HTMLElement;
    fireEvent.pointerEnter(wrapper);
    expect(tip).toHaveAttribute('aria-expanded', 'true');
    fireEvent.pointerLeave(wrapper);
    expect(tip).toHaveAttribute('aria-expanded', 'false');
  });

  it.each([
    ['runs off the left edge', -54, 'translateX(62px)'],
    ['touches the margin', 8, ''],
    ['has room', 300, ''],
  ])('keeps its tooltip inside the window when it %s', async (_, left, transform) => {
    vi.spyOn(HTMLElement.prototype, 'getBoundingClientRect').mockReturnValue(
      DOMRect.fromRect({ x: left, y: 0, width: 260, height: 80 }),
    );
    render(<InfoTip text="The model's score expressed as a percentage." placement="above" />);
    await userEvent.tab();
    expect(screen.getByRole('tooltip').style.transform).toBe(transform);
  });
});
