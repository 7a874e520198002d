import { defineConfig } from 'vite';
import { viteSingleFile } from 'vite-plugin-singlefile';

// The host loads the page from one HTML string (no server behind its base URL),
// inside Qt WebEngine 6.4, which is Chromium 102: everything is inlined and
// transpiled for that engine.
export default defineConfig({
  base: './',
  plugins: [viteSingleFile({ removeViteModuleLoader: true })],
  esbuild: { jsx: 'automatic' },
  build: {
    target: 'chrome102',
    cssTarget: 'chrome102',
    outDir: 'dist',
    emptyOutDir: true,
    assetsInlineLimit: 100_000_000,
    cssCodeSplit: false,
    reportCompressedSize: false,
    modulePreload: false,
  },
  test: {
    include: ['tests/**/*.test.ts'],
    environment: 'node',
  },
});
