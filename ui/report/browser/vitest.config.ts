// The HTML report in a real browser: Debian's chromium through chromium-driver.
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
