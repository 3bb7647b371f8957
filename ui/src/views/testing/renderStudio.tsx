// Renders the whole interface over a fake native side for view tests.
import { act, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { App } from '../../App';
import { analysisFixture, deploymentFixture, diagnosticFixture } from '../../contract/fixtures';
import { utf8ByteLength } from '../../contract/source';
import { StudioController } from '../../controller';
import { FakeClient, flush } from '../../controller/fakeClient';
import { fakeEditors } from '../../editor/__mocks__/sourceEditor';
import type { PaneLetter } from '../../editor/editorConfig';

export { FakeClient, flush };

/** A well-formed analysis of the two texts, with the byte counts they really have. */
export function analysisOf(textA: string, textB: string, id = '1') {
  return { ...analysisFixture(id), source_a_bytes: utf8ByteLength(textA), source_b_bytes: utf8ByteLength(textB) };
}

export { deploymentFixture, diagnosticFixture };

/** Lets the controller and React settle after a native answer or a user action. */
export async function settle(): Promise<void> {
  await act(async () => {
    await flush();
  });
}

/** Renders the page; with `ready` the engine's deployment is answered at once. */
export async function renderStudio({ ready = true }: { ready?: boolean } = {}) {
  const client = new FakeClient();
  const controller = new StudioController(client);
  const view = render(<App controller={controller} />);
  await settle();
  if (ready) {
    await act(() => client.answer('engine_info', deploymentFixture()));
  }
  return { client, controller, ...view };
}

/** The stand-in editor of a pane; fails when it has not loaded. */
export function editorOf(pane: PaneLetter) {
  const editor = fakeEditors.get(pane);
  if (editor === undefined) throw new Error(`editor ${pane} has not loaded`);
  return editor;
}

/** Types a whole new text into a pane, as the user would. */
export function typeInto(pane: PaneLetter, text: string): void {
  const { textarea } = editorOf(pane);
  act(() => {
    textarea.value = text;
    textarea.dispatchEvent(new Event('input', { bubbles: true }));
  });
}

/** The card links that open the two report views. */
export type ReportLink = 'Open prediction report' | 'Open classification and representation report';

/** Renders the page, analyses two small sources as analysis `id`, and opens a report. */
export async function renderReport(link: ReportLink, id: string) {
  const studio = await renderStudio();
  typeInto('A', 'a = 1');
  typeInto('B', 'b = 2');
  await userEvent.click(screen.getByRole('button', { name: 'Run analysis' }));
  await act(() => studio.client.answer('analyze_sources', analysisOf('a = 1', 'b = 2', id)));
  await settle();
  await userEvent.click(screen.getByRole('button', { name: link }));
  return studio;
}
