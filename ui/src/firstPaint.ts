// Waiting for the faces of the first paint: the page renders once they are there, so that no
// text is drawn in a fallback face and then jumps when the real one arrives.

import { FIRST_PAINT_FACES } from './firstPaintFaces';
import { LOGO_MARK_DATA_URL } from './views/brand/logoMark';

// " ", the text each face is loaded for, is in each face's latin subset.
const FACE_QUERIES = FIRST_PAINT_FACES.map(({ family, weight }) => `${weight} 14px "${family}"`);

// A face that never arrives must not keep the window blank.
const FACE_WAIT_MS = 1000;

/**
 * Decodes the header's logo ahead of the first render: an image element only loads its source
 * after it is committed, often a frame or two after the text around it, so the logo would pop
 * in. Decoded here, the element finds it in the memory cache.
 */
function decodeLogo(): Promise<void> {
  const image = new Image();
  image.src = LOGO_MARK_DATA_URL;
  // Test pages may have no image decoding.
  return typeof image.decode === 'function' ? image.decode() : Promise.resolve();
}

/**
 * Settles once every style sheet of the page is loaded (or has failed). The interface script
 * comes before the style sheet in the page, so it can run before the sheet is there: the faces
 * are not declared yet (asking for them finds none) and nothing is styled.
 */
function styleSheetsLoaded(): Promise<void> {
  const pending = [...document.querySelectorAll<HTMLLinkElement>('link[rel="stylesheet"]')].filter(
    (link) => link.sheet === null,
  );
  return Promise.all(
    pending.map(
      (link) =>
        new Promise<void>((resolve) => {
          link.addEventListener('load', () => resolve(), { once: true });
          link.addEventListener('error', () => resolve(), { once: true });
        }),
    ),
  ).then(() => undefined);
}

/**
 * Waits for the style sheet, then loads the faces it declares, and decodes the logo; settles
 * once they are there, have failed, or took too long.
 */
export function loadFirstPaintFaces(): Promise<void> {
  const faces = styleSheetsLoaded().then(() =>
    Promise.allSettled(FACE_QUERIES.map((face) => document.fonts.load(face))),
  );
  return Promise.race([
    Promise.allSettled([faces, decodeLogo()]).then(() => undefined),
    new Promise<void>((resolve) => setTimeout(resolve, FACE_WAIT_MS)),
  ]);
}

/** True when every face of the first paint is loaded; false where fonts cannot be told. */
export function firstPaintFacesLoaded(): boolean {
  // Test pages without a font loading API have no `document.fonts`.
  if (!('fonts' in document)) return false;
  return FACE_QUERIES.every((face) => document.fonts.check(face));
}

/** True when the header's logo is loaded and can be drawn. */
export function headerLogoLoaded(): boolean {
  const logo = document.querySelector('img.brand-logo');
  return logo instanceof HTMLImageElement && logo.complete && logo.naturalWidth > 0;
}
