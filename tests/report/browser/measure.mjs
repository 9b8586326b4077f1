// Times a (large) report in headless Chromium: loading until the page is ready, a
// jump to the middle of the full protocol, a name filter, and opening a diagram.
// usage: node measure.mjs REPORT.html
import { pathToFileURL } from 'node:url';
import { launch } from './chromium.mjs';

const [report] = process.argv.slice(2);
if (!report) {
  console.error('usage: node measure.mjs REPORT.html');
  process.exit(2);
}
const browser = await launch();
try {
  const page = await browser.newPage({ viewport: { width: 1280, height: 900 } });
  const time = async (what, action) => {
    const start = performance.now();
    await action();
    console.log(`${what}: ${((performance.now() - start) / 1000).toFixed(2)} s`);
  };
  await time('load until ready', async () => {
    await page.goto(pathToFileURL(report).href, { timeout: 120000 });
    await page.waitForFunction(() => document.querySelector('#filter-count').textContent !== '',
      null, { timeout: 120000 });
  });
  await time('scroll to the middle of the full protocol', () =>
    page.evaluate(() => new Promise((resolve) => {
      const viewer = document.querySelector('#viewer');
      viewer.scrollTop = viewer.scrollHeight / 2;
      requestAnimationFrame(() => requestAnimationFrame(resolve));
    })));
  await time('filter by name (DISCONNECT_IND)', () =>
    page.selectOption('#filter-name', 'DISCONNECT_IND'));
  await time('open a folded diagram and jump to a block', async () => {
    const connection = page.locator('details.connection').nth(500);
    await connection.locator('summary').click();
    await connection.locator('.row', { hasText: 'DISCONNECT_IND' }).click();
    await page.locator('#viewer .entry.target').waitFor();
  });
} finally {
  await browser.close();
}
