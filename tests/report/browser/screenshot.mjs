// Takes the README's picture of a report's first screen, a record chosen:
// node screenshot.mjs REPORT.html OUT.png [LINE]
import { pathToFileURL } from 'node:url';
import { launch } from './chromium.mjs';

const [report, out, line] = process.argv.slice(2);
if (!report || !out) {
  console.error('usage: node screenshot.mjs REPORT.html OUT.png [LINE]');
  process.exit(2);
}
const browser = await launch();
try {
  const page = await browser.newPage({ viewport: { width: 1400, height: 900 } });
  await page.goto(pathToFileURL(report).href);
  await page.waitForFunction(() => document.body.dataset.ready === '1');
  if (line) await page.evaluate((n) => capiReport.showLine(n), Number(line));
  await page.waitForTimeout(300);
  await page.screenshot({ path: out, fullPage: false });
} finally {
  await browser.close();
}
