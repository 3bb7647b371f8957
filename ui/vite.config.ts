// Production build of the page that the desktop shell embeds: exactly the
// asset set the shell serves, nothing fetched from outside the app origin.
import { defineConfig, type HtmlTagDescriptor, type Plugin } from 'vite';
import react from '@vitejs/plugin-react';
import { FIRST_PAINT_FACES, latinFileStem } from './src/firstPaintFaces.ts';

const FONT_FILE = /\.(woff2?|ttf)$/;
// Monaco's fallback worker bootstrap; left as a file it becomes a stray asset.
const MONACO_FALLBACK_WORKER = /editorWebWorkerMain\.js$/;

// Fonts must stay separate files (the style sheet names them per subset);
// everything else follows Vite's default size rule.
function inlineAsset(filePath: string): boolean | undefined {
  if (FONT_FILE.test(filePath)) return false;
  if (MONACO_FALLBACK_WORKER.test(filePath)) return true;
  return undefined;
}

// The page names the latin files of the first paint's faces as preloads, so that the web view
// fetches them while the interface script arrives and parses; the style sheet asks for the
// same files later. A face whose file is missing from the build fails it.
function preloadFirstPaintFaces(): Plugin {
  return {
    name: 'tessil-preload-first-paint-faces',
    apply: 'build',
    transformIndexHtml: {
      order: 'post',
      handler(_html, context): HtmlTagDescriptor[] {
        const files = Object.keys(context.bundle ?? {});
        return FIRST_PAINT_FACES.map((face) => {
          const stem = latinFileStem(face);
          const file = files.find((name) => name.startsWith(`assets/${stem}-`) && name.endsWith('.woff2'));
          if (file === undefined) throw new Error(`The build has no ${stem} woff2 file to preload.`);
          return {
            tag: 'link',
            attrs: { rel: 'preload', href: `/${file}`, as: 'font', type: 'font/woff2', crossorigin: '' },
            injectTo: 'head',
          };
        });
      },
    },
  };
}

export default defineConfig({
  // The shell serves the page at the root of its own origin.
  base: '/',
  // Only the logo lives here; it is copied unchanged to the output root.
  publicDir: 'public',
  plugins: [react(), preloadFirstPaintFaces()],
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    target: 'es2022',
    sourcemap: false,
    assetsInlineLimit: inlineAsset,
    // The asset set is one interface script with the editor inside (~3 MB).
    chunkSizeWarningLimit: 4096,
    rolldownOptions: {
      // The editor library is imported deferred (`import defer`): bundled into the interface
      // script, but evaluated on first use instead of while the page starts.
      experimental: { importDefer: true },
      output: {
        entryFileNames: 'assets/[name]-[hash].js',
        chunkFileNames: 'assets/[name]-[hash].js',
        assetFileNames: 'assets/[name]-[hash][extname]',
      },
    },
  },
  worker: {
    format: 'es',
  },
});
