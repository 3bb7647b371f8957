import type { DeploymentDescriptor } from '../../contract/types';
import { formatGrouped, humanizeToken } from '../../contract/format';
import { DefinitionList, type DefinitionRow } from './DefinitionList';

/** The rows of a deployment, in display order; the vocabulary digest only when there is one. */
export function deploymentRows(info: DeploymentDescriptor): readonly DefinitionRow[] {
  const rows: DefinitionRow[] = [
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
  return <DefinitionList rows={deploymentRows(info)} />;
}
