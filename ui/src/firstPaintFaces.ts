// The faces the first paint draws with, as plain data: the page waits for them before it
// renders, and the build preloads their latin files from the page itself, so that they are
// fetched beside the interface script instead of after it has run.

export interface FirstPaintFace {
  readonly family: 'Inter' | 'Space Grotesk' | 'IBM Plex Mono';
  readonly weight: 400 | 500 | 600 | 700;
}

export const FIRST_PAINT_FACES: readonly FirstPaintFace[] = [
  { family: 'Inter', weight: 400 },
  { family: 'Inter', weight: 500 },
  { family: 'Inter', weight: 600 },
  { family: 'Inter', weight: 700 },
  { family: 'Space Grotesk', weight: 500 },
  { family: 'Space Grotesk', weight: 600 },
  { family: 'Space Grotesk', weight: 700 },
  { family: 'IBM Plex Mono', weight: 400 },
  { family: 'IBM Plex Mono', weight: 500 },
];

/** The stem of the face's latin woff2 file, e.g. 'space-grotesk-latin-500-normal'. */
export function latinFileStem(face: FirstPaintFace): string {
  return `${face.family.toLowerCase().replaceAll(' ', '-')}-latin-${face.weight}-normal`;
}
