// Starts Debian's Chromium (the one on PATH) headless through playwright-core;
// playwright passes --no-sandbox itself, which Chromium needs when run as root.
import { execFileSync } from 'node:child_process';

let chromium;
try {
  ({ chromium } = await import('playwright-core'));
} catch {
  throw new Error('playwright-core is missing: run "npm ci" in tests/report/browser');
}

export function chromiumPath() {
  const found = execFileSync('sh', ['-c', 'command -v chromium || command -v chromium-browser'], {
    encoding: 'utf8',
  }).trim();
  if (!found) throw new Error('no chromium on PATH (scripts/setup installs it)');
  return found;
}

export function launch() {
  return chromium.launch({ executablePath: chromiumPath(), headless: true });
}
