// Unit tests run in jsdom; Monaco never loads here (views mock the editor module).
import { defineConfig, mergeConfig } from 'vitest/config';
import viteConfig from './vite.config';

export default mergeConfig(
  viteConfig,
  defineConfig({
    test: {
      environment: 'jsdom',
      include: ['src/**/*.test.{ts,tsx}', 'report/src/**/*.test.ts'],
      setupFiles: ['./vitest.setup.ts'],
      restoreMocks: true,
      clearMocks: true,
      // Rendering both 1024-cell grids in jsdom takes seconds on a loaded machine;
      // the default 5 s made that test fail under load, not on a fault.
      testTimeout: 30_000,
    },
  }),
);
