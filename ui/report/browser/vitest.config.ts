// The HTML report in real browsers: Debian's chromium through chromium-driver,
// and WebKitGTK's MiniBrowser through WebKitWebDriver.
// Run by report/browser/run.sh, which builds the reports under test.
import { defineConfig } from 'vitest/config';

export default defineConfig({
  test: {
    root: import.meta.dirname,
    include: ['**/*.browser.ts'],
    environment: 'node',
    fileParallelism: false,
    testTimeout: 120_000,
    hookTimeout: 120_000,
  },
});
