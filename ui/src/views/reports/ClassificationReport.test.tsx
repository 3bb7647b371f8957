import { act, fireEvent, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import { sequenceFixture } from '../../contract/fixtures';
import { diagnosticFixture, renderReport, settle } from '../testing/renderStudio';
import { FrequencyProfile } from './FrequencyProfile';
import { SequenceGrid } from './SequenceGrid';

vi.mock('../../editor/sourceEditor');

const openClassification = () => renderReport('Open classification and representation report', '5');

const grid = (side: 'A' | 'B', mode: 'tokens' | 'mask') =>
  screen.getByRole('group', { name: `Source ${side} ${mode} grid; use arrow keys to inspect cells` });
const readoutOf = (group: HTMLElement) => document.getElementById(group.getAttribute('aria-describedby') ?? '');
const ringOf = (group: HTMLElement) => {
  const ring = group.querySelector('.sequence-selection');
  return [Number(ring?.getAttribute('x')), Number(ring?.getAttribute('y'))];
};

describe('classification report', () => {
  it('asks for the representation once on entry and shows both grids with 1024 cells', async () => {
    const { client } = await openClassification();
    const report = screen.getByRole('region', { name: 'Classification report' });
    expect(within(report).getByText('E10 / sequence pair')).toBeInTheDocument();
    expect(client.commands().filter((c) => c === 'inspect_representation')).toHaveLength(1);
    expect(within(report).getByText('Reconstructing canonical representation…')).toBeInTheDocument();
    expect(screen.queryByRole('checkbox')).toBeNull();

    await act(() => client.answer('inspect_representation', diagnosticFixture('5')));
    await settle();
    for (const side of ['A', 'B'] as const) {
      expect(grid(side, 'tokens').querySelectorAll('[data-cell]')).toHaveLength(1024);
    }
    expect(within(report).getByText('Canonical reconstruction · 420.00 µs')).toBeInTheDocument();
    expect(within(report).getByText('2.00 KiB')).toBeInTheDocument();
    expect(within(report).getByText('Raw diagnostic response / schema v1')).toBeInTheDocument();
    expect(within(report).getAllByText('Embedding 1024 × 16')).toHaveLength(2);
    expect(within(report).getAllByText('Conv1D 1022 × 32 → Pool 32')).toHaveLength(2);

    await userEvent.click(screen.getByRole('button', { name: 'Window mask' }));
    expect(screen.getByRole('button', { name: 'Window mask' })).toHaveAttribute('aria-pressed', 'true');
    expect(grid('B', 'mask').querySelectorAll('[data-cell]')).toHaveLength(1022);
    expect(within(report).getByText(' Valid convolution window', { normalizer: (t) => t })).toBeInTheDocument();
  });

  it('keeps a failed inspection retryable through Load representation', async () => {
    const { client } = await openClassification();
    await act(() => client.fail('inspect_representation', { code: 'STUDIO_BUSY', message: 'Busy.' }));
    await settle();
    expect(screen.getByRole('alert')).toHaveTextContent('STUDIO_BUSY');
    await userEvent.click(screen.getByRole('button', { name: 'Load representation' }));
    expect(client.commands().filter((c) => c === 'inspect_representation')).toHaveLength(2);
  });

  it('exports the representation only while the check box is ticked, and forgets it on leaving', async () => {
    const { client } = await openClassification();
    await act(() => client.answer('inspect_representation', diagnosticFixture('5')));
    await settle();
    const include = screen.getByRole('checkbox', { name: 'Include derived representation' });
    await userEvent.click(include);
    await userEvent.click(screen.getByRole('button', { name: 'Export JSON' }));
    expect(client.calls.at(-1)?.args).toEqual({ analysisId: '5', includeRepresentation: true });
    expect(include).toBeDisabled();
    await act(() => client.answer('export_report', false));
    expect(screen.queryByText('JSON report saved locally.')).toBeNull();

    await userEvent.click(screen.getByRole('button', { name: 'Workspace' }));
    await userEvent.click(screen.getByRole('button', { name: 'Open classification and representation report' }));
    // The inspection is kept with the analysis; the choice is not.
    expect(screen.getByRole('checkbox', { name: 'Include derived representation' })).not.toBeChecked();
    await userEvent.click(screen.getByRole('button', { name: 'Export JSON' }));
    expect(client.calls.at(-1)?.args).toEqual({ analysisId: '5', includeRepresentation: false });
  });
});

describe('sequence grid', () => {
  const truncated = { ...sequenceFixture(1024), truncated: true };

  function renderGrid(mode: 'tokens' | 'mask') {
    const view = render(<SequenceGrid side="A" sequence={truncated} mode={mode} kernelWidth={3} />);
    return { ...view, group: grid('A', mode) };
  }

  it('moves the selection with the arrow keys, clamped to the cells', () => {
    const { group } = renderGrid('tokens');
    const moves: [string, number][] = [
      ['ArrowUp', 0],
      ['ArrowLeft', 0],
      ['ArrowRight', 1],
      ['ArrowDown', 33],
      ['End', 1023],
      ['ArrowRight', 1023],
      ['ArrowUp', 991],
      ['Home', 0],
    ];
    for (const [key, position] of moves) {
      const event = fireEvent.keyDown(group, { key });
      expect(event, key).toBe(false); // default action suppressed
      expect(readoutOf(group)).toHaveTextContent(`INDEX ${String(position).padStart(4, '0')} / ZERO-BASED`);
    }
    expect(fireEvent.keyDown(group, { key: 'a' })).toBe(true);
  });

  it('reads out tokens and windows and keeps the stored position across a mode change', () => {
    const { group, rerender } = renderGrid('tokens');
    fireEvent.keyDown(group, { key: 'End' });
    expect(readoutOf(group)).toHaveTextContent('Token ID 2 · learned vocabulary entry');
    expect(ringOf(group)).toEqual([310.25, 310.25]);

    rerender(<SequenceGrid side="A" sequence={truncated} mode="mask" kernelWidth={3} />);
    const maskGroup = grid('A', 'mask');
    expect(readoutOf(maskGroup)).toHaveTextContent('INDEX 1021 / ZERO-BASED');
    expect(readoutOf(maskGroup)).toHaveTextContent('Window 1021–1023 · valid');
    expect(ringOf(maskGroup)).toEqual([290.25, 310.25]);

    rerender(<SequenceGrid side="A" sequence={truncated} mode="tokens" kernelWidth={3} />);
    expect(ringOf(grid('A', 'tokens'))).toEqual([310.25, 310.25]);
  });

  it('selects the cell under the pointer and marks the seam of a truncated sequence', () => {
    const { group } = renderGrid('tokens');
    const cell = group.querySelector('[data-cell="1"]') as Element;
    fireEvent.pointerOver(cell);
    expect(readoutOf(group)).toHaveTextContent('Token ID 1 · UNK');
    expect(group.querySelector('.sequence-seam')?.getAttribute('y1')).toBe('160');
    expect(screen.getByText(/^Truncated: first and last 512 tokens retained/)).toBeInTheDocument();
  });

  it('draws no seam and says so for a sequence that was not truncated', () => {
    render(<SequenceGrid side="B" sequence={sequenceFixture(3)} mode="tokens" kernelWidth={3} />);
    expect(grid('B', 'tokens').querySelector('.sequence-seam')).toBeNull();
    expect(screen.getByText('No truncation reported for this sequence.')).toBeInTheDocument();
    expect(readoutOf(grid('B', 'tokens'))).toHaveTextContent('Token ID 2 · learned vocabulary entry');
  });
});

describe('frequency profile', () => {
  it('shows the top 12 of 30 ids and all of them on request', async () => {
    const ids = Array.from({ length: 1024 }, (_, i) => (i < 30 ? i + 1 : 0));
    render(<FrequencyProfile first={ids} second={ids.slice(0, 10)} />);
    expect(screen.getAllByRole('listitem')).toHaveLength(12);
    expect(screen.getAllByRole('listitem')[0]).toHaveTextContent('ID 001 / UNK1 / 1');
    await userEvent.click(screen.getByRole('button', { name: 'Show all (30)' }));
    expect(screen.getAllByRole('listitem')).toHaveLength(30);
    await userEvent.click(screen.getByRole('button', { name: 'Top 12 (30)' }));
    expect(screen.getAllByRole('listitem')).toHaveLength(12);
  });

  it('says so when neither side has a retained token', () => {
    const padding = new Array<number>(1024).fill(0);
    render(<FrequencyProfile first={padding} second={padding} />);
    expect(screen.getByRole('button', { name: 'Show all (0)' })).toBeInTheDocument();
    expect(screen.getByText('No retained non-padding tokens.')).toBeInTheDocument();
  });
});
