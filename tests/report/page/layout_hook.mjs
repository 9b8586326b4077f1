// Lets node import the page's modules as the bundler does: 'page-layout' is the
// module generated from page_layout.txt, named by CAPI_PAGE_LAYOUT.
// usage: node --import ./layout_hook.mjs --test ...
import { register } from 'node:module';
import { pathToFileURL } from 'node:url';

const layout = process.env.CAPI_PAGE_LAYOUT;
if (!layout) throw new Error('CAPI_PAGE_LAYOUT must name the generated page_layout.js');
register('data:text/javascript,' + encodeURIComponent(`
export async function resolve(specifier, context, next) {
  if (specifier === 'page-layout') return { url: ${JSON.stringify(pathToFileURL(layout).href)}, shortCircuit: true };
  return next(specifier, context);
}`));
