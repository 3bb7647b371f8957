import type { DeploymentDescriptor } from '../../contract/types';
import { Panel } from '../shared/Panel';
import { Tag } from '../shared/Tag';
import { DeploymentList } from './DeploymentList';

/** The verified deployment the analysis ran on. */
export function ProvenancePanel({ deployment }: { readonly deployment: DeploymentDescriptor }) {
  return (
    <Panel eyebrow="05 / PROVENANCE" title="Verified deployment" aside={<Tag>{deployment.experiment_id}</Tag>}>
      <DeploymentList info={deployment} />
    </Panel>
  );
}
