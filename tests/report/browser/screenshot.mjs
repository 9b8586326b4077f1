// Takes the README's picture of a report: node screenshot.mjs REPORT.html OUT.png
import { pathToFileURL } from 'node:url';
import { launch } from './chromium.mjs';

const [report, out] = process.argv.slice(2);
if (!report || !out) {
  console.error('usage: node screenshot.mjs REPORT.html OUT.png');
  process.exit(2);
}
const browser = await launch();
try {
  // The summary and the first diagrams.
  const page = await browser.newPage({ viewport: { width: 1280, height: 1900 } });
  await page.goto(pathToFileURL(report).href);
  await page.screenshot({ path: out, fullPage: false });
} finally {
  await browser.close();
}
