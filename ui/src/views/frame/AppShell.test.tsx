import { act, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import { analysisOf, deploymentFixture, renderStudio, settle, typeInto } from '../testing/renderStudio';

vi.mock('../../editor/sourceEditor');

const RUN = 'Run analysis';

describe('page frame', () => {
  it('reads NATIVE ENGINE and INITIALIZING until the deployment is shown, then the model', async () => {
    const { client } = await renderStudio({ ready: false });
    const header = screen.getByRole('banner');
    expect(within(header).getByText('NATIVE ENGINE')).toBeInTheDocument();
    expect(within(header).getByRole('status')).toHaveTextContent('INITIALIZING');
    expect(screen.getByRole('contentinfo')).toHaveTextContent('ENGINE NOT READY');
    expect(screen.queryByRole('button', { name: 'Retry engine status' })).toBeNull();
    expect(screen.getByText('Waiting for verified engine.')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Load example' })).toBeDisabled();

    await act(() => client.answer('engine_info', deploymentFixture()));
    expect(within(header).getByText('E10 / SIAMESE CNN')).toBeInTheDocument();
    expect(within(header).getByRole('status')).toHaveTextContent('VERIFIED LOCAL');
    // 14756 + 4242 bytes of model and vocabulary.
    expect(screen.getByRole('contentinfo')).toHaveTextContent('18.55 KiB MODEL + VOCAB / DEVELOPMENT');
    expect(screen.getByRole('contentinfo')).toHaveTextContent('NO REMOTE API');
  });

  it('shows a failed start in the banner with UNAVAILABLE and a retry that asks again', async () => {
    const { client } = await renderStudio({ ready: false });
    await act(() =>
      client.fail('engine_info', {
        code: 'STUDIO_MODEL_INVALID',
        message: 'The model resources failed verification.',
        upstream_code: 'ENGINE_ARTIFACT_DIGEST',
      }),
    );
    const alert = screen.getByRole('alert');
    expect(alert).toHaveTextContent('The model resources failed verification.');
    expect(alert).toHaveTextContent('STUDIO_MODEL_INVALID');
    expect(alert).not.toHaveTextContent('ENGINE_ARTIFACT_DIGEST');
    expect(within(screen.getByRole('banner')).getByRole('status')).toHaveTextContent('UNAVAILABLE');
    expect(screen.getByRole('button', { name: RUN })).toBeDisabled();

    expect(screen.getByText('Verified engine unavailable.')).toBeInTheDocument();

    // The reason and the retry outlast an edit and the example, which clear other errors.
    typeInto('A', 'a = 1');
    await userEvent.click(screen.getByRole('button', { name: 'Load example' }));
    expect(screen.getByRole('alert')).toHaveTextContent('STUDIO_MODEL_INVALID');
    expect(screen.getByText('Verified engine unavailable.')).toBeInTheDocument();

    await userEvent.click(screen.getByRole('button', { name: 'Retry engine status' }));
    expect(client.commands()).toEqual(['engine_info', 'engine_info']);
    expect(screen.getByRole('button', { name: 'Retry engine status' })).toBeDisabled();
    expect(within(screen.getByRole('banner')).getByRole('status')).toHaveTextContent('INITIALIZING');
    await act(() => client.answer('engine_info', deploymentFixture()));
    expect(screen.queryByRole('alert')).toBeNull();
    expect(screen.queryByRole('button', { name: 'Retry engine status' })).toBeNull();
  });

  it('shows the notice as a status until dismissed, and a contract error as an alert', async () => {
    const { client, controller } = await renderStudio();
    act(() => {
      controller.edit(0, 'a = 1');
      controller.edit(1, 'b = 2');
    });
    act(() => void controller.run());
    await act(() => client.answer('analyze_sources', analysisOf('a = 1', 'b = 2')));
    await settle();
    expect(screen.getByText('Analysis complete.').closest('[role="status"]')).not.toBeNull();
    await userEvent.click(screen.getByRole('button', { name: 'Dismiss notification' }));
    expect(screen.queryByText('Analysis complete.')).toBeNull();

    act(() => void controller.run());
    // The byte counts disagree with the texts sent.
    await act(() => client.answer('analyze_sources', analysisOf('a = 1', 'b = 22', '2')));
    await settle();
    const alert = screen.getByRole('alert');
    expect(alert).toHaveTextContent('The native response is incompatible with this version of Studio.');
    expect(alert).toHaveTextContent('STUDIO_UI_CONTRACT');
  });
});
