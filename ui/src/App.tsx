import { useEffect, useState } from 'react';
import { createStudioClient } from './contract/client';
import { createStudioController, useStudio, type StudioController } from './controller';
import { AppShell } from './views/frame/AppShell';
import { bindActions } from './views/studioTypes';

export interface AppProps {
  /** The page's one controller; by default one over the shell's command bridge. */
  readonly controller?: StudioController;
}

/** The whole interface: one controller, its snapshot, and the page frame drawn from it. */
export function App({ controller: given }: AppProps) {
  const [controller] = useState(() => given ?? createStudioController(createStudioClient()));
  const [actions] = useState(() => bindActions(controller));
  const snapshot = useStudio(controller);
  useEffect(() => {
    void controller.start();
  }, [controller]);
  return <AppShell snapshot={snapshot} actions={actions} />;
}
