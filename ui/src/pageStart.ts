// The page's first work, imported before everything else so that it runs before the
// interface script's bulk (the code editor) is evaluated: the one controller asks for the
// engine status at once, and the faces of the first paint start loading.
import { createStudioClient } from './contract/client';
import { createStudioController } from './controller/studioController';
import { loadFirstPaintFaces } from './firstPaint';

// The start-up benchmark reads this mark: the moment the interface script starts to run.
performance.mark('ui-script-start');

/** The page's one controller over the shell's command bridge, already starting. */
export const pageController = createStudioController(createStudioClient());
void pageController.start();

/** Settles once the faces of the first paint are there (or will not come). */
export const firstPaintFaces = loadFirstPaintFaces();
