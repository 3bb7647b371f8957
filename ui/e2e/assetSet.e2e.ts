// The production build is exactly the asset set the shell embeds: the page, the logo, the
// hashed script and style sheet, the on-demand Python mode, the editor worker, the icon
// font and the 100 font files, and nothing else.
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, relative } from 'node:path';
import { build } from 'vite';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

const HASH = '[A-Za-z0-9_-]{8}';

function fontFiles(family: string, subsets: string[], weights: number[]): RegExp[] {
  return subsets.flatMap((subset) =>
    weights.flatMap((weight) =>
      ['woff2', 'woff'].map(
        (extension) => new RegExp(`^assets/${family}-${subset}-${weight}-normal-${HASH}\\.${extension}$`),
      ),
    ),
  );
}

const EXPECTED: RegExp[] = [
  /^index\.html$/,
  /^tessil_logo_pink\.svg$/,
  new RegExp(`^assets/index-${HASH}\\.js$`),
  new RegExp(`^assets/index-${HASH}\\.css$`),
  new RegExp(`^assets/python-${HASH}\\.js$`),
  new RegExp(`^assets/editor\\.worker-${HASH}\\.js$`),
  new RegExp(`^assets/codicon-${HASH}\\.ttf$`),
  ...fontFiles(
    'inter',
    ['latin', 'latin-ext', 'cyrillic', 'cyrillic-ext', 'greek', 'greek-ext', 'vietnamese'],
    [400, 500, 600, 700],
  ),
  ...fontFiles('space-grotesk', ['latin', 'latin-ext', 'vietnamese'], [400, 500, 600, 700]),
  ...fontFiles('ibm-plex-mono', ['latin', 'latin-ext', 'cyrillic', 'cyrillic-ext', 'vietnamese'], [400, 500]),
];

function listFiles(root: string, folder = root): string[] {
  return readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    const path = join(folder, entry.name);
    return entry.isDirectory() ? listFiles(root, path) : [relative(root, path)];
  });
}

describe('production asset set', () => {
  let outDir = '';
  let files: string[] = [];

  beforeAll(async () => {
    outDir = mkdtempSync(join(tmpdir(), 'tessil-assets-'));
    await build({
      root: join(import.meta.dirname, '..'),
      configFile: join(import.meta.dirname, '..', 'vite.config.ts'),
      logLevel: 'warn',
      build: { outDir, emptyOutDir: true },
    });
    files = listFiles(outDir).sort();
  });

  afterAll(() => {
    rmSync(outDir, { recursive: true, force: true });
  });

  it('holds exactly the 107 files of the asset set', () => {
    expect(EXPECTED).toHaveLength(107);
    const unmatched = files.filter((file) => !EXPECTED.some((pattern) => pattern.test(file)));
    const missing = EXPECTED.filter((pattern) => !files.some((file) => pattern.test(file)));
    expect(unmatched).toEqual([]);
    expect(missing.map(String)).toEqual([]);
    expect(files).toHaveLength(107);
  });

  it('has the page the shell serves: one module script and one style sheet, both anonymous', () => {
    const page = readFileSync(join(outDir, 'index.html'), 'utf8');
    expect(page).toMatch(/<html lang="en">/);
    expect(page).toContain('<meta charset="UTF-8" />');
    expect(page).toContain('<meta name="viewport" content="width=device-width, initial-scale=1.0" />');
    expect(page).toContain('<meta name="theme-color" content="#F8F8FA" />');
    expect(page).toContain('<title>Tessil Studio</title>');
    expect(page).toMatch(new RegExp(`<script type="module" crossorigin src="/assets/index-${HASH}\\.js"></script>`));
    expect(page).toMatch(new RegExp(`<link rel="stylesheet" crossorigin href="/assets/index-${HASH}\\.css">`));
    expect(page).toMatch(/<body>\s*<div id="root"><\/div>\s*<\/body>/);
  });

  it('preloads, anonymous, the latin woff2 file of each face of the first paint, as the style sheet names it', () => {
    const page = readFileSync(join(outDir, 'index.html'), 'utf8');
    const preloads = [...page.matchAll(/<link rel="preload" ([^>]*)>/g)].map(([, attributes]) => attributes ?? '');
    for (const attributes of preloads) {
      expect(attributes).toMatch(/as="font" type="font\/woff2" crossorigin=""$/);
    }
    const hrefs = preloads.map((attributes) => /href="\/([^"]+)"/.exec(attributes)?.[1] ?? '');
    const stems = hrefs.map((href) => href.replace(new RegExp(`^assets/(.*)-${HASH}\\.woff2$`), '$1'));
    expect(stems).toEqual([
      'inter-latin-400-normal',
      'inter-latin-500-normal',
      'inter-latin-600-normal',
      'inter-latin-700-normal',
      'space-grotesk-latin-500-normal',
      'space-grotesk-latin-600-normal',
      'space-grotesk-latin-700-normal',
      'ibm-plex-mono-latin-400-normal',
      'ibm-plex-mono-latin-500-normal',
    ]);
    // A preload the style sheet does not name again would be fetched twice.
    const [sheet] = files.filter((file) => file.endsWith('.css'));
    const css = readFileSync(join(outDir, sheet ?? ''), 'utf8');
    for (const href of hrefs) expect(css).toContain(`url(/${href})`);
  });

  it('declares every font face with swap display, woff2 before woff, and loads nothing remote', () => {
    const [sheet] = files.filter((file) => file.endsWith('.css'));
    const css = readFileSync(join(outDir, sheet ?? ''), 'utf8');
    const faces = css.match(/@font-face\s*{[^}]*}/g) ?? [];
    // The editor's icon font is declared by the editor itself.
    const textFaces = faces.filter((face) => !face.includes('codicon'));
    expect(textFaces).toHaveLength(50);
    for (const face of textFaces) {
      expect(face).toMatch(/font-display:\s*swap/);
      expect(face).toMatch(/unicode-range:/);
      expect(face).toMatch(/\.woff2\)\s*format\(["']woff2["']\)\s*,\s*url\([^)]*\.woff\)/);
    }
    expect(css).not.toMatch(/url\(\s*["']?(https?:)?\/\//);
    const page = readFileSync(join(outDir, 'index.html'), 'utf8');
    expect(page).not.toMatch(/(src|href)="(https?:)?\/\//);
  });
});
