import { defineConfig } from 'vite';
import { viteSingleFile } from 'vite-plugin-singlefile';

// The benchmark's peer page: plain React Flow with the page's own version, built into one HTML
// file for the benchmark program (never into the shipped page). Its folder and the output
// folder are given on the command line (npm run build:peer -- --outDir <folder>).
export default defineConfig({
  base: './',
  plugins: [viteSingleFile({ removeViteModuleLoader: true })],
  esbuild: { jsx: 'automatic' },
  logLevel: 'error',
  build: {
    target: 'chrome102',
    cssTarget: 'chrome102',
    emptyOutDir: true,
    assetsInlineLimit: 100_000_000,
    cssCodeSplit: false,
    reportCompressedSize: false,
    modulePreload: false,
  },
});
