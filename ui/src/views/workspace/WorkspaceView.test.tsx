import { act, fireEvent, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import { EXAMPLE_SOURCES } from '../../controller';
import { holdEditorRuntime } from '../../editor/__mocks__/sourceEditor';
import { analysisOf, editorOf, renderStudio, settle, typeInto } from '../testing/renderStudio';

vi.mock('../../editor/sourceEditor');

const runButton = () => screen.getByRole('button', { name: /^(Run analysis|Analyzing…)$/ });
const card = (name: string) => screen.getByRole('region', { name });
const hint = () => runButton().closest('.run-controls')?.querySelector('.run-hint');

async function runAndAnswer(
  client: Awaited<ReturnType<typeof renderStudio>>['client'],
  a: string,
  b: string,
  id = '1',
) {
  await userEvent.click(runButton());
  await act(() => client.answer('analyze_sources', analysisOf(a, b, id)));
  await settle();
}

describe('workspace', () => {
  it('starts with empty cards and disabled report links', async () => {
    await renderStudio();
    const cards = screen.getByText('01 / MODEL SCORE').closest('.result-cards') as HTMLElement;
    expect(within(cards).getAllByText('—')).toHaveLength(2);
    expect(within(cards).getByText('Run an analysis to reveal the score')).toBeInTheDocument();
    expect(within(cards).getByText('Native model decision')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Open prediction report' })).toBeDisabled();
    expect(screen.getByRole('button', { name: 'Open classification and representation report' })).toBeDisabled();
    expect(within(card('Source A')).getByText('0 B / 64.00 KiB')).toBeInTheDocument();
    expect(cards).toHaveAttribute('aria-live', 'polite');
    expect(hint()).toHaveAttribute('aria-live', 'polite');
    expect(screen.getByRole('region', { name: 'Comparison workspace' })).toBeInTheDocument();
    expect(hint()).toHaveTextContent('Source A: Enter Python source code. Source B: Enter Python source code.');
  });

  it('says, with the result and in the prediction report, which source was cut to the model window', async () => {
    const { client } = await renderStudio();
    const long = 'a '.repeat(1500);
    typeInto('A', long);
    typeInto('B', 'b = 2');
    await userEvent.click(runButton());
    await act(() => client.answer('analyze_sources', analysisOf(long, 'b = 2', '3')));
    await act(() =>
      client.answer('count_tokens', { schema_version: 1, analysis_id: '3', source_a_tokens: 1500, source_b_tokens: 3 }),
    );
    await settle();
    const note = 'Source A has 1,500 tokens; only its first and last 512 were compared.';
    // Inside the cards' live region, so that it is read out with the result.
    expect(screen.getByText(note).closest('[aria-live="polite"]')).toHaveClass('result-cards');
    expect(screen.queryByText(/Source B has/)).toBeNull();
    await userEvent.click(screen.getByRole('button', { name: 'Open prediction report' }));
    expect(within(screen.getByRole('region', { name: 'Prediction report' })).getByText(note)).toBeInTheDocument();
  });

  it('fills the cards after a run and discards the result when pane A is typed into', async () => {
    const { client } = await renderStudio();
    typeInto('A', 'a = 1');
    typeInto('B', 'b = 2');
    expect(hint()).toHaveTextContent('Ready to compare.');

    await userEvent.click(runButton());
    expect(runButton()).toHaveTextContent('Analyzing…');
    expect(hint()).toHaveTextContent('Running native inference…');
    expect(screen.getByRole('button', { name: 'Load example' })).toBeDisabled();
    await act(() => client.answer('analyze_sources', analysisOf('a = 1', 'b = 2', '7')));
    await settle();

    expect(client.calls.find((c) => c.command === 'analyze_sources')?.args).toEqual({
      sourceA: 'a = 1',
      sourceB: 'b = 2',
    });
    expect(screen.getByText('75.00%')).toBeInTheDocument();
    expect(screen.getByText('Similar')).toBeInTheDocument();
    expect(screen.getByText('Explore native prediction')).toBeInTheDocument();
    expect(hint()).toHaveTextContent('Analysis complete · 120.00 µs');
    expect(screen.getByRole('button', { name: 'Open prediction report' })).toBeEnabled();

    typeInto('A', 'a = 12');
    await settle();
    expect(screen.queryByText('75.00%')).toBeNull();
    expect(hint()).toHaveTextContent('Ready to compare.');
    expect(client.clearedIds()).toEqual(['7']);
  });

  it('pushes example and swap into the editors without echoing them back as edits', async () => {
    const { client, controller } = await renderStudio();
    await userEvent.click(screen.getByRole('button', { name: 'Load example' }));
    const [exampleA, exampleB] = EXAMPLE_SOURCES;
    expect(editorOf('A').replacements).toEqual([exampleA.text]);
    expect(editorOf('B').textarea.value).toBe(exampleB.text);
    expect(within(card('Source A')).getByText('square.py')).toHaveAttribute('title', 'square.py');

    await runAndAnswer(client, exampleA.text, exampleB.text);
    expect(screen.getByText('75.00%')).toBeInTheDocument();

    await userEvent.click(screen.getByRole('button', { name: 'Swap' }));
    expect(within(card('Source A')).getByText('calculate.py')).toBeInTheDocument();
    expect(editorOf('A').textarea.value).toBe(exampleB.text);
    expect(controller.getSnapshot().sources[0].text).toBe(exampleB.text);

    // Undoing the swap inside editor A is the user's own edit of pane A.
    act(() => editorOf('A').undo());
    expect(controller.getSnapshot().sources[0].text).toBe(exampleA.text);
    expect(controller.getSnapshot().sources[0].name).toBe('calculate.py');
  });

  it('marks an over-limit pane and explains every pane that cannot be sent', async () => {
    await renderStudio();
    typeInto('A', 'x'.repeat(65537));
    typeInto('B', ' \t\n\ufeff');
    const counter = within(card('Source A')).getByText('LIMIT EXCEEDED / 64.00 KiB / 64.00 KiB');
    expect(counter).toHaveClass('byte-counter-over');
    expect(card('Source A')).toHaveClass('source-card-over-limit');
    expect(card('Source B')).not.toHaveClass('source-card-over-limit');
    expect(hint()).toHaveTextContent(
      'Source A: Source exceeds the UTF-8 byte limit. Source B: Enter Python source code.',
    );
    expect(runButton()).toBeDisabled();

    typeInto('A', 'x'.repeat(65536));
    expect(within(card('Source A')).getByText('64.00 KiB / 64.00 KiB')).toBeInTheDocument();
    expect(hint()).toHaveTextContent('Source B: Enter Python source code.');
  });

  it('keeps the run button off while an editor is still loading', async () => {
    const release = holdEditorRuntime();
    const { controller } = await renderStudio();
    expect(screen.getAllByText('Loading local editor…')).toHaveLength(2);
    act(() => {
      controller.edit(0, 'a = 1');
      controller.edit(1, 'b = 2');
    });
    expect(hint()).toHaveTextContent('Loading local editors…');
    expect(runButton()).toBeDisabled();

    act(() => release());
    await settle();
    expect(screen.queryByText('Loading local editor…')).toBeNull();
    expect(editorOf('A').textarea.value).toBe('a = 1');
    expect(runButton()).toBeEnabled();
  });

  it('builds the editors with the example loaded while they were still loading, and runs it', async () => {
    const release = holdEditorRuntime();
    const { client } = await renderStudio();
    await userEvent.click(screen.getByRole('button', { name: 'Load example' }));
    expect(runButton()).toBeDisabled();

    act(() => release());
    await settle();
    const [exampleA, exampleB] = EXAMPLE_SOURCES;
    expect(editorOf('A').textarea.value).toBe(exampleA.text);
    expect(editorOf('B').textarea.value).toBe(exampleB.text);
    // Built with the text, not handed it afterwards: nothing for undo to take back.
    expect(editorOf('A').replacements).toEqual([]);
    await runAndAnswer(client, exampleA.text, exampleB.text);
    expect(screen.getByText('75.00%')).toBeInTheDocument();
  });

  it('runs once on Ctrl+Enter, whether from the page or from inside an editor', async () => {
    const { client } = await renderStudio();
    typeInto('A', 'a = 1');
    typeInto('B', 'b = 2');
    const analyses = () => client.commands().filter((c) => c === 'analyze_sources').length;

    fireEvent.keyDown(document.body, { key: 'Enter', ctrlKey: true, repeat: true });
    expect(analyses()).toBe(0);
    fireEvent.keyDown(document.body, { key: 'Enter', metaKey: true });
    expect(analyses()).toBe(1);
    await act(() => client.answer('analyze_sources', analysisOf('a = 1', 'b = 2', '1')));
    await settle();

    fireEvent.keyDown(editorOf('A').textarea, { key: 'Enter', ctrlKey: true });
    expect(analyses()).toBe(2);
  });

  it('imports only while idle, and clears a pane with text even while an operation runs', async () => {
    const { client } = await renderStudio();
    const clearA = within(card('Source A')).getByRole('button', { name: 'Clear source A' });
    expect(clearA).toBeDisabled();
    typeInto('A', 'a = 1');
    typeInto('B', 'b = 2');
    await userEvent.click(runButton());
    const importB = within(card('Source B')).getByRole('button', { name: 'Import source B' });
    expect(importB).toBeDisabled();
    expect(clearA).toBeEnabled();
    await userEvent.click(clearA);
    expect(editorOf('A').textarea.value).toBe('');

    await act(() => client.answer('analyze_sources', analysisOf('a = 1', 'b = 2', '3')));
    await settle();
    expect(screen.queryByText('75.00%')).toBeNull();
    expect(client.clearedIds()).toEqual(['3']);
    expect(importB).toBeDisabled();
    await act(() => client.answer('clear_analysis', null));
    await userEvent.click(importB);
    expect(client.commands().at(-1)).toBe('import_source');
  });

  it('moves focus to the heading of each view it shows', async () => {
    const { client } = await renderStudio();
    typeInto('A', 'a = 1');
    typeInto('B', 'b = 2');
    await runAndAnswer(client, 'a = 1', 'b = 2');
    await userEvent.click(screen.getByRole('button', { name: 'Open prediction report' }));
    expect(screen.getByRole('heading', { level: 1, name: 'Prediction report.' })).toHaveFocus();
    expect(document.querySelector('.workspace-view')).toHaveAttribute('hidden');

    await userEvent.click(screen.getByRole('button', { name: 'Workspace' }));
    expect(screen.getByRole('heading', { level: 1, name: 'Similarity analysis.' })).toHaveFocus();
    expect(editorOf('A').textarea.value).toBe('a = 1');
  });
});
