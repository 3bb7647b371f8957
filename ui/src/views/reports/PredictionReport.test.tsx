import { act, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import { analysisFixture, deploymentFixture } from '../../contract/fixtures';
import { formatRawJson } from '../../contract/format';
import { analysisOf, renderReport } from '../testing/renderStudio';
import { DecisionSpace } from './DecisionSpace';
import { DeploymentList } from './DeploymentList';
import { TimingBreakdown } from './TimingBreakdown';

vi.mock('../../editor/sourceEditor');

async function openPrediction() {
  const studio = await renderReport('Open prediction report', '4');
  return { ...studio, report: screen.getByRole('region', { name: 'Prediction report' }) };
}

const metricValue = (report: HTMLElement, label: string) =>
  within(report)
    .getByText(label, { selector: '.metric-label span' })
    .closest('.metric')
    ?.querySelector('.metric-value');

describe('prediction report', () => {
  it('shows the score, decision, numerical record, timings and deployment of the analysis', async () => {
    const { report } = await openPrediction();
    expect(within(report).getByRole('img', { name: 'Native model score 75.00%' })).toBeInTheDocument();
    expect(
      within(report).getByRole('img', { name: 'Score 0.75, threshold 0.5, native decision Similar' }),
    ).toBeInTheDocument();
    expect(within(report).getByText(' Threshold 0.500000', { normalizer: (t) => t })).toBeInTheDocument();
    expect(metricValue(report, 'Signed margin')).toHaveTextContent('+0.250000');
    expect(metricValue(report, 'Class identifier')).toHaveTextContent(/^1$/);
    expect(metricValue(report, 'Raw score')).toHaveTextContent(/^0.75$/);
    expect(metricValue(report, 'Logit')).toHaveTextContent(/^1.0986123$/);
    expect(metricValue(report, 'Parity tolerance')).toHaveTextContent(/^0.00001$/);
    expect(metricValue(report, 'Source A')).toHaveTextContent(/^5 B$/);

    expect(within(report).getByText('120.00 µs')).toBeInTheDocument();
    expect(
      within(report).getByRole('img', {
        name: 'Source validation: 1200 nanoseconds, Representation: 35000 nanoseconds, Native inference: 81000 nanoseconds, Other measured time: 2800 nanoseconds',
      }),
    ).toBeInTheDocument();
    const shares = [...report.querySelectorAll('.timing-share')].map((e) => e.textContent);
    expect(shares).toEqual(['1.00%', '29.17%', '67.50%', '2.33%']);

    const list = within(report).getByText('Parameters').closest('dl') as HTMLElement;
    expect(within(list).getByText('3,649')).toBeInTheDocument();
    expect(within(list).getByText('14,756 B')).toBeInTheDocument();
    expect(within(list).getByText('siamese cnn')).toBeInTheDocument();
    expect(within(list).getByText('Development / provisional')).toBeInTheDocument();
    expect(within(list).getByText('Canonical vocabulary digest')).toBeInTheDocument();

    const raw = within(report).getByText('Raw native response / schema v1').closest('details');
    expect(raw).not.toHaveAttribute('open');
    expect(raw?.querySelector('pre')?.textContent).toBe(formatRawJson(analysisOf('a = 1', 'b = 2', '4')));
  });

  it('exports without the representation and goes back to the workspace', async () => {
    const { client } = await openPrediction();
    await userEvent.click(screen.getByRole('button', { name: 'Export JSON' }));
    expect(client.calls.at(-1)?.args).toEqual({ analysisId: '4', includeRepresentation: false });
    expect(screen.getByRole('button', { name: 'Export JSON' })).toBeDisabled();
    expect(screen.getByRole('button', { name: 'Workspace' })).toBeEnabled();
    await act(() => client.answer('export_report', true));
    expect(screen.getByText('JSON report saved locally.')).toBeInTheDocument();

    await userEvent.click(screen.getByRole('button', { name: 'Workspace' }));
    expect(screen.queryByRole('region', { name: 'Prediction report' })).toBeNull();
  });
});

describe('report drawings', () => {
  it('spans the similar side from the threshold, and puts a score at the threshold on its line', () => {
    const prediction = { ...analysisFixture().prediction };
    const cases = [
      { threshold: 0, score: 0.3, similarX: 20, similarWidth: 360 },
      { threshold: 1, score: 0.3, similarX: 380, similarWidth: 0 },
      { threshold: 0.5, score: 0.5, similarX: 200, similarWidth: 180 },
    ];
    for (const { threshold, score, similarX, similarWidth } of cases) {
      const { container, unmount } = render(<DecisionSpace prediction={{ ...prediction, threshold, score }} />);
      const similar = container.querySelector('.decision-similar');
      expect(Number(similar?.getAttribute('x'))).toBeCloseTo(similarX);
      expect(Number(similar?.getAttribute('width'))).toBeCloseTo(similarWidth);
      const line = container.querySelector('.decision-threshold');
      const marker = container.querySelector('.decision-score');
      expect(Number(line?.getAttribute('x1'))).toBeCloseTo(20 + 360 * threshold);
      expect(Number(marker?.getAttribute('cx'))).toBeCloseTo(20 + 360 * score);
      unmount();
    }
  });

  it('draws an empty timing bar and 0.00% rows when nothing was measured', () => {
    const { container } = render(<TimingBreakdown timings={{ validate: 0, represent: 0, infer: 0, total: 0 }} />);
    const widths = [...container.querySelectorAll<HTMLElement>('.timing-segment')].map((s) => s.style.width);
    expect(widths).toEqual(['0%', '0%', '0%', '0%']);
    const shares = [...container.querySelectorAll('.timing-share')].map((e) => e.textContent);
    expect(shares).toEqual(['0.00%', '0.00%', '0.00%', '0.00%']);
    expect(screen.getAllByText('0 ns')).toHaveLength(5);
  });

  it('leaves the vocabulary digest row out when there is none, and reads a release', () => {
    render(<DeploymentList info={{ ...deploymentFixture(), vocabulary_digest: null, development: false }} />);
    expect(screen.queryByText('Canonical vocabulary digest')).toBeNull();
    expect(screen.getByText('Release')).toBeInTheDocument();
    expect(screen.getByText('Artifact SHA-256')).toBeInTheDocument();
  });
});
