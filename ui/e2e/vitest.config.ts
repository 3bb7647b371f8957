// End-to-end suite: the real program in a real window, driven through WebKitWebDriver.
// Run by e2e/run.sh, which provides the X server and the program under test.
import { defineConfig } from 'vitest/config';

export default defineConfig({
  test: {
    root: import.meta.dirname,
    include: ['**/*.e2e.ts'],
    environment: 'node',
    fileParallelism: false,
    testTimeout: 120_000,
    hookTimeout: 120_000,
  },
});
