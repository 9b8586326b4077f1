// Times a (large) report in headless Chromium: the first screen, the index, the
// filters, a jump, a call's flow, a fold, and a search.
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
  const page = await browser.newPage({ viewport: { width: 1400, height: 1000 } });
  page.on('pageerror', (error) => console.log('page error:', String(error)));
  const started = performance.now();
  const since = () => ((performance.now() - started) / 1000).toFixed(2) + ' s';
  const time = async (what, action) => {
    const start = performance.now();
    await action();
    console.log(`${what}: ${((performance.now() - start) / 1000).toFixed(2)} s`);
  };
  // What the page has drawn once the browser has painted it.
  const painted = () => page.evaluate(() => new Promise((resolve) =>
    requestAnimationFrame(() => requestAnimationFrame(resolve))));
  await page.goto(pathToFileURL(report).href, { waitUntil: 'commit', timeout: 300000 });
  await page.waitForSelector('#call-list .call, #call-list p', { timeout: 300000 });
  await page.waitForSelector('#problem-list details, #problem-list p', { timeout: 300000 });
  console.log(`first screen (calls and problems): ${since()}`);
  await page.waitForFunction(() => document.body.dataset.ready === '1', null,
    { timeout: 300000, polling: 50 });
  console.log(`index read, everything usable: ${since()}`);
  console.log(`entries: ${await page.locator('#filter-count').textContent()}`);

  await time('filter by name (DISCONNECT_IND)', async () => {
    await page.selectOption('#filter-name', 'DISCONNECT_IND');
    await painted();
  });
  await time('problems only as well', async () => {
    await page.check('#filter-problems');
    await painted();
  });
  await time('all again', async () => {
    await page.selectOption('#filter-name', '');
    await page.uncheck('#filter-problems');
    await painted();
  });
  await time('jump to the middle of the protocol (#line-N)', async () => {
    const lines = await page.evaluate(() => capiReport.summary[capiReport.layout.Summary.Lines]);
    await page.evaluate((line) => { location.hash = '#line-' + line; }, Math.floor(lines / 2));
    await page.waitForFunction(() => document.querySelector('#viewer .vrow.selected .ln') !== null &&
      !document.querySelector('#viewer .loading'));
  });
  await time('open the flow of a call in the middle of the list', async () => {
    await page.evaluate(() => capiReport.showConnection(capiReport.calls[Math.floor(capiReport.calls.length / 2)]));
    await page.waitForFunction(() => document.querySelector('#flow-list .step') !== null);
    await painted();
  });
  await time('open its data fold', async () => {
    const fold = page.locator('#flow-list .step.fold').first();
    if (await fold.count()) {
      await fold.click();
      await page.waitForSelector('#flow-list .step.fold.open');
      await painted();
    }
  });
  await time('search for a rare value: the first hit', async () => {
    await page.fill('#search', '0x34a2');
    await page.press('#search', 'Enter');
    await page.waitForFunction(() => capiReport.state.hits.length > 0 || capiReport.state.searched, null, { polling: 20, timeout: 300000 });
  });
  await time('... the whole protocol searched', async () => {
    await page.waitForFunction(() => capiReport.state.searched, null, { polling: 50, timeout: 300000 });
  });
  console.log(`found: ${await page.locator('#search-status').textContent()}`);
} finally {
  await browser.close();
}
