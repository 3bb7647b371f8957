// Production build of the page that the desktop shell embeds: exactly the
// asset set the shell serves, nothing fetched from outside the app origin.
import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';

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

export default defineConfig({
  // The shell serves the page at the root of its own origin.
  base: '/',
  // Only the logo lives here; it is copied unchanged to the output root.
  publicDir: 'public',
  plugins: [react()],
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    target: 'es2022',
    sourcemap: false,
    assetsInlineLimit: inlineAsset,
    // The asset set is one interface script with the editor inside (~3 MB).
    chunkSizeWarningLimit: 4096,
    rolldownOptions: {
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
