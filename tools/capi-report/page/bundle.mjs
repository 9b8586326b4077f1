// Bundles the page's script with esbuild: node bundle.mjs ENTRY OUT LAYOUT [WORKER]
// LAYOUT is the generated module of page_layout.txt ('page-layout'); WORKER the
// worker's bundle, which the page imports as text ('page-worker').
import { build } from 'esbuild';

const [entry, outfile, layout, worker] = process.argv.slice(2);
if (!entry || !outfile || !layout) {
  console.error('usage: node bundle.mjs ENTRY OUT LAYOUT [WORKER]');
  process.exit(2);
}
await build({
  entryPoints: [entry],
  outfile,
  bundle: true,
  format: 'iife',
  logLevel: 'warning',
  alias: { 'page-layout': layout, ...(worker ? { 'page-worker': worker } : {}) },
  loader: { '.txt': 'text' },
});
