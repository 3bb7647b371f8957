import type { DeploymentDescriptor } from '../../contract/types';
import { formatBytes } from '../../contract/format';
import { ProcessorChipIcon } from '../icons';

/** The right-hand text: resource sizes and build kind, or "ENGINE NOT READY". */
export function deploymentSummary(info: DeploymentDescriptor | null): string {
  if (info === null) return 'ENGINE NOT READY';
  const size = formatBytes(info.artifact_bytes + info.vocabulary_bytes);
  return `${size} MODEL + VOCAB / ${info.development ? 'DEVELOPMENT' : 'RELEASE'}`;
}

function Slant() {
  return <span className="slant" aria-hidden="true" />;
}

/** The dark bar at the foot of the window. */
export function StatusBar({ info }: { readonly info: DeploymentDescriptor | null }) {
  return (
    <footer className="status-bar">
      <span className="status-left">
        <ProcessorChipIcon size={12} aria-hidden="true" />
        {' BREVANDER ENGINE '}
        <Slant />
        {' LOCAL INFERENCE'}
      </span>
      <span className="status-right">
        {deploymentSummary(info)}
        <Slant />
        {' NO REMOTE API'}
      </span>
    </footer>
  );
}
