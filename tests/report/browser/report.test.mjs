// The report of the demo's protocol in headless Chromium: the diagram shows the
// demo's messages in order, a filter hides the others, a click on an arrow reaches
// its block, and nothing is fetched from anywhere.
//
// CAPI_REPORT names the capi-report program, DEMO_PROTOCOL the protocol file.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { copyFileSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { pathToFileURL } from 'node:url';
import { launch } from './chromium.mjs';

const program = process.env.CAPI_REPORT;
const protocol = process.env.DEMO_PROTOCOL;
assert.ok(program && protocol, 'CAPI_REPORT and DEMO_PROTOCOL must name the program and the file');

let folder;
let browser;
let page;
const requests = [];
const errors = [];

before(async () => {
  folder = mkdtempSync(join(tmpdir(), 'capi-report-browser-'));
  const copy = join(folder, 'capi2032.prt');
  copyFileSync(protocol, copy);
  const run = spawnSync(program, [copy], { encoding: 'utf8' });
  assert.equal(run.status, 0, run.stderr);
  browser = await launch();
  page = await browser.newPage({ viewport: { width: 1280, height: 900 } });
  page.on('request', (request) => requests.push(request.url()));
  page.on('pageerror', (error) => errors.push(String(error)));
  page.on('console', (message) => {
    if (message.type() === 'error') errors.push(message.text());
  });
  await page.goto(pathToFileURL(copy + '.html').href);
});

after(async () => {
  await browser?.close();
  if (folder) rmSync(folder, { recursive: true, force: true });
});

const callDiagram = () => page.locator('details.connection', { hasText: 'PLCI 0x101' });
// The rows of a diagram as "name >" (towards CAPI) or "name <" (towards the application).
const rowsOf = (diagram) =>
  diagram.locator(':scope > .row').evaluateAll((rows) =>
    rows.map((row) => {
      const label = row.querySelector('.label').textContent;
      if (row.classList.contains('fold')) return label;
      return label + (row.classList.contains('to-capi') ? ' >' : ' <');
    }));

test('the page loads without errors and fetches nothing', async () => {
  assert.deepEqual(errors, []);
  assert.ok(requests.length >= 1);
  for (const url of requests) assert.match(url, /^file:/);
  assert.match(await page.locator('#summary').textContent(), /Time span\d+:\d\d:\d\d:\d\d \u2013 /);
});

test('the diagrams show the demo messages in order', async () => {
  const listen = page.locator('details.connection').first();
  assert.deepEqual(await rowsOf(listen.locator('.diagram')), ['LISTEN_REQ >', 'LISTEN_CONF <']);

  const diagram = callDiagram().locator('.diagram');
  assert.deepEqual(await rowsOf(diagram), [
    'CONNECT_IND <',
    'CONNECT_RESP >',
    'CONNECT_ACTIVE_IND <',
    'CONNECT_ACTIVE_RESP >',
    'CONNECT_B3_IND <',
    'CONNECT_B3_RESP >',
    'CONNECT_B3_ACTIVE_IND <',
    'CONNECT_B3_ACTIVE_RESP >',
    'DATA_B3 \u00d7 4',
    'DISCONNECT_B3_IND <',
    'DISCONNECT_B3_RESP >',
    'DISCONNECT_IND <',
    'DISCONNECT_RESP >',
  ]);
  assert.match(await callDiagram().locator('summary').textContent(), /Reason 0x3490 ISDN cause 16: Normal call clearing/);

  const fold = diagram.locator('.row.fold');
  assert.match(await fold.textContent(), /12 bytes sent \u00b7 31 bytes received/);
  const folded = diagram.locator('.folded');
  assert.equal(await folded.isVisible(), false);
  await fold.click();
  assert.deepEqual(await rowsOf(folded), [
    'DATA_B3_IND <',
    'DATA_B3_RESP >',
    'DATA_B3_REQ >',
    'DATA_B3_CONF <',
  ]);
  await fold.click();
  assert.equal(await folded.isVisible(), false);
});

const heads = () => page.locator('#viewer .entry .head').allTextContents();

test('a filter hides the other records', async () => {
  const all = await page.locator('#filter-count').textContent();
  await page.selectOption('#filter-name', 'CONNECT_IND');
  const shown = await heads();
  assert.equal(shown.length, 1);
  assert.match(shown[0], /^CONNECT_IND {16}ID=001 #0x0001 LEN=0060 {5}\d+:\d\d:\d\d:\d\d$/);
  assert.match(await page.locator('#filter-count').textContent(), /^1 of /);

  await page.selectOption('#filter-name', 'CAPI_PUT_MESSAGE');
  assert.deepEqual(new Set(await heads()), new Set(['CAPI_PUT_MESSAGE: 0x0000']));

  await page.selectOption('#filter-name', '');
  await page.selectOption('#filter-connection', { label: 'ApplID 1 \u00b7 Controller 1' });
  assert.deepEqual((await heads()).map((h) => h.split(' ')[0]), ['LISTEN_REQ', 'LISTEN_CONF']);
  await page.selectOption('#filter-connection', '');
  assert.equal(await page.locator('#filter-count').textContent(), all);
});

test('a click on an arrow reaches its block, past a filter that hid it', async () => {
  await page.selectOption('#filter-name', 'CONNECT_IND');
  const arrow = callDiagram().locator('.row', { hasText: 'DISCONNECT_IND' });
  await arrow.click();
  const block = page.locator('#viewer .entry.target');
  assert.equal(await block.count(), 1);
  await block.waitFor({ state: 'visible' });
  const text = await block.textContent();
  assert.match(text, /DISCONNECT_IND {13}ID=001 #0x0007 LEN=0014/);
  assert.match(text, /Reason {26}= 0x3490.*ISDN cause 16: Normal call clearing/);
  assert.equal(await page.locator('#filter-name').inputValue(), '');
  // The block stands inside the visible part of the viewer.
  const box = await block.boundingBox();
  const view = await page.locator('#viewer').boundingBox();
  assert.ok(box.y >= view.y && box.y < view.y + view.height, JSON.stringify({ box, view }));
  assert.ok(view.y >= 0 && view.y < 900, 'the viewer is on screen');
});

test('the full protocol shows every line as the file has it', async () => {
  const file = readFileSync(protocol).toString('latin1').split('\r\n');
  const shown = await page.evaluate(async () => {
    const viewer = document.querySelector('#viewer');
    viewer.style.height = '100000px';  // all of the demo at once
    window.dispatchEvent(new Event('resize'));
    await new Promise((resolve) => requestAnimationFrame(resolve));
    const lines = [];
    for (const entry of viewer.querySelectorAll('.entry')) {
      for (const number of entry.querySelectorAll('.ln')) number.append('\t');
      for (const row of entry.textContent.split('\n')) {
        const match = /^(\d+)\t(.*?)(  \u2190 .*)?$/.exec(row);
        if (match) lines.push([Number(match[1]), match[2]]);
      }
    }
    viewer.style.height = '';
    window.dispatchEvent(new Event('resize'));
    return lines;
  });
  assert.ok(shown.length > 150, `${shown.length} lines`);
  for (const [number, text] of shown) {
    assert.equal(text.trimEnd(), file[number - 1].trimEnd(), `line ${number}`);
  }
});

test('a long protocol scrolls at a scale and still reaches its last block', async () => {
  // The demo's session 4000 times over: some 860000 lines, taller than the browser
  // lets an element be, so the viewer scrolls at a scale.
  const long = join(folder, 'long.prt');
  writeFileSync(long, readFileSync(protocol).toString('latin1').repeat(4000), 'latin1');
  const run = spawnSync(program, [long], { encoding: 'utf8' });
  assert.equal(run.status, 0, run.stderr);
  const longPage = await browser.newPage({ viewport: { width: 1280, height: 900 } });
  try {
    await longPage.goto(pathToFileURL(long + '.html').href);
    await longPage.waitForFunction(() => document.querySelector('#filter-count').textContent !== '');
    const space = await longPage.locator('#viewer-space').evaluate((e) => e.offsetHeight);
    assert.ok(space < 860000 * 17, `scaled: ${space} px`);

    // The summary links the last release, the very last record.
    await longPage.locator('table.apps a', { hasText: /^line \d+$/ }).last().click();
    const block = longPage.locator('#viewer .entry.target');
    await block.waitFor({ state: 'visible' });
    assert.match(await block.textContent(), /CAPI_RELEASE: 0x0000/);

    const firstLine = () => longPage.evaluate(() => {
      const top = document.querySelector('#viewer').getBoundingClientRect().top;
      const numbers = [...document.querySelectorAll('#viewer .ln')];
      return Number(numbers.find((n) => n.getBoundingClientRect().top >= top).textContent);
    });
    const before = await firstLine();
    const box = await longPage.locator('#viewer').boundingBox();
    await longPage.mouse.move(box.x + 100, box.y + 100);
    for (let i = 0; i < 5; i++) await longPage.mouse.wheel(0, -170);
    await longPage.waitForFunction((line) => {
      const top = document.querySelector('#viewer').getBoundingClientRect().top;
      const numbers = [...document.querySelectorAll('#viewer .ln')];
      return line - Number(numbers.find((n) => n.getBoundingClientRect().top >= top).textContent) >= 48;
    }, before);
    // The wheel moves the content by its own distance, not by the scale: 50 lines.
    assert.ok(Math.abs(before - (await firstLine()) - 50) <= 2, `${before} -> ${await firstLine()}`);
  } finally {
    await longPage.close();
  }
});
