// The faces the first paint draws with: the page waits for them before it renders, so that
// no text is drawn in a fallback face and then jumps when the real one arrives.

// " ", the text each face is loaded for, is in each face's latin subset.
const FIRST_PAINT_FACES = [
  '400 14px "Inter"',
  '500 14px "Inter"',
  '600 14px "Inter"',
  '700 14px "Inter"',
  '500 14px "Space Grotesk"',
  '600 14px "Space Grotesk"',
  '700 14px "Space Grotesk"',
  '400 14px "IBM Plex Mono"',
  '500 14px "IBM Plex Mono"',
];

// A face that never arrives must not keep the window blank.
const FACE_WAIT_MS = 1000;

/** Starts loading the faces; settles once they are loaded, have failed, or took too long. */
export function loadFirstPaintFaces(): Promise<void> {
  return Promise.race([
    Promise.allSettled(FIRST_PAINT_FACES.map((face) => document.fonts.load(face))).then(() => undefined),
    new Promise<void>((resolve) => setTimeout(resolve, FACE_WAIT_MS)),
  ]);
}

/** True when every face of the first paint is loaded; false where fonts cannot be told. */
export function firstPaintFacesLoaded(): boolean {
  // Test pages without a font loading API have no `document.fonts`.
  if (!('fonts' in document)) return false;
  return FIRST_PAINT_FACES.every((face) => document.fonts.check(face));
}
