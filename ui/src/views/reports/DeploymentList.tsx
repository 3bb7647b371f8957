import type { DeploymentDescriptor } from '../../contract/types';
import { formatGrouped, humanizeToken } from '../../contract/format';

interface Row {
  readonly label: string;
  readonly value: string;
  /** Digests take a row of their own across both columns. */
  readonly wide?: boolean;
}

/** The rows of a deployment, in display order; the vocabulary digest only when there is one. */
export function deploymentRows(info: DeploymentDescriptor): readonly Row[] {
  const rows: Row[] = [
    { label: 'Experiment', value: info.experiment_id },
    { label: 'Model family', value: humanizeToken(info.model_family) },
    { label: 'Representation', value: humanizeToken(info.representation) },
    { label: 'Parameters', value: formatGrouped(info.parameter_count) },
    { label: 'Artifact size', value: `${formatGrouped(info.artifact_bytes)} B` },
    { label: 'Vocabulary size', value: `${formatGrouped(info.vocabulary_bytes)} B` },
    { label: 'Integrity', value: info.artifact_verified ? 'Verified' : 'Unverified' },
    { label: 'Deployment', value: info.development ? 'Development / provisional' : 'Release' },
    { label: 'Artifact SHA-256', value: info.artifact_sha256, wide: true },
  ];
  if (info.vocabulary_digest !== null) {
    rows.push({ label: 'Canonical vocabulary digest', value: info.vocabulary_digest, wide: true });
  }
  return rows;
}

/** The verified deployment as a two-column definition list. */
export function DeploymentList({ info }: { readonly info: DeploymentDescriptor }) {
  return (
    <dl className="deployment-list">
      {deploymentRows(info).map((row) => (
        <div key={row.label} className={row.wide ? 'definition definition-wide' : 'definition'}>
          <dt>{row.label}</dt>
          <dd>{row.value}</dd>
        </div>
      ))}
    </dl>
  );
}
