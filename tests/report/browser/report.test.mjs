// The report in headless Chromium, on protocols that the module wrote under Wine
// (the demo's, and faults.prt of report_fault_app) and on composed ones: the
// first screen, problems, calls, the flow, the detail pane, permalinks, keyboard,
// folds, times, search, runs, exports, foreign text and size.
//
// CAPI_REPORT names the capi-report program, DEMO_PROTOCOL and FAULT_PROTOCOL the
// protocol files, CAPI_TEXT_FORM the text form that the build writes (protocols.mjs).
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { copyFileSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { pathToFileURL } from 'node:url';
import { launch } from './chromium.mjs';
import {
  callsProtocol, concurrentDataProtocol, contentsProtocol, contextProtocol, data64Protocol, dataProtocol,
  foreignProtocol, nullProfileProtocol,
} from './protocols.mjs';

const program = process.env.CAPI_REPORT;
const demo = process.env.DEMO_PROTOCOL;
const faults = process.env.FAULT_PROTOCOL;
assert.ok(program && demo && faults, 'CAPI_REPORT, DEMO_PROTOCOL and FAULT_PROTOCOL must be set');

let folder;
let browser;

before(async () => {
  folder = mkdtempSync(join(tmpdir(), 'capi-report-browser-'));
  browser = await launch();
});

after(async () => {
  await browser?.close();
  if (folder) rmSync(folder, { recursive: true, force: true });
});

// Writes the report of a protocol and opens it; the page must raise no error and
// fetch nothing. `rotated`: the text of the file before it, NAME.1.prt, read first.
async function open(name, { file, text, viewport, rotated } = {}) {
  const protocol = join(folder, name);
  if (file) copyFileSync(file, protocol);
  else writeFileSync(protocol, text, text.startsWith('\ufeff') ? 'utf8' : 'latin1');
  const inputs = [protocol];
  if (rotated !== undefined) {
    inputs.unshift(protocol.replace(/\.prt$/, '.1.prt'));
    writeFileSync(inputs[0], rotated, 'latin1');
  }
  const run = spawnSync(program, inputs, { encoding: 'utf8' });
  assert.equal(run.status, 0, run.stderr);
  const page = await browser.newPage({ viewport: viewport || { width: 1400, height: 1000 },
    acceptDownloads: true });
  page.errors = [];
  page.requests = [];
  page.on('pageerror', (error) => page.errors.push(String(error)));
  page.on('console', (message) => {
    if (message.type() === 'error') page.errors.push(message.text());
  });
  page.on('request', (request) => page.requests.push(request.url()));
  await page.goto(pathToFileURL(protocol + '.html').href);
  await page.waitForFunction(() => document.body.dataset.ready === '1');
  return page;
}

const texts = (locator) => locator.allTextContents();
const painted = (page) => page.evaluate(() => new Promise((resolve) =>
  requestAnimationFrame(() => requestAnimationFrame(resolve))));
// The rows of the flow as "name >" (towards CAPI) or "name <", folds as their label.
const flowRows = (page) => page.locator('#flow-list .step').evaluateAll((rows) => rows.map((row) => {
  if (row.classList.contains('silence')) return 'silence';
  const label = row.querySelector('.label').textContent;
  if (row.classList.contains('fold')) return label;
  return label + (row.classList.contains('to-capi') ? ' >' : ' <');
}));
const detail = (page) => page.locator('#detail-body').textContent();
// The rows of the call list as they are drawn, each by its columns' titles.
const callCells = (page) => page.locator('#call-list').evaluate((list) => {
  const titles = [...list.querySelectorAll('.call-head button')].map((b) => b.textContent);
  return [...list.querySelectorAll('.call')].map((row) =>
    Object.fromEntries([...row.children].map((cell, n) => [titles[n], cell.textContent])));
});
const saved = async (page, button) => {
  const [download] = await Promise.all([page.waitForEvent('download'), page.click(button)]);
  return readFileSync(await download.path(), 'latin1');
};

async function clearFilters(page) {
  await page.evaluate(() => {
    for (const id of ['#filter-run', '#filter-from', '#filter-to', '#filter-applid', '#filter-connection',
      '#filter-name', '#filter-process', '#filter-thread', '#search']) {
      const choice = document.querySelector(id);
      if (choice) choice.value = '';
    }
    document.querySelector('#filter-problems').checked = false;
    if (capiReport.state.query) capiReport.search('');
    capiReport.applyFilters();
  });
}

describe('a protocol with faults, written by the module', () => {
  let page;
  before(async () => { page = await open('faults.prt', { file: faults }); });
  after(() => page.close());

  test('the page loads without errors and fetches nothing', () => {
    assert.deepEqual(page.errors, []);
    for (const url of page.requests) assert.match(url, /^(file|data|blob):/);
  });

  test('calls first, problems right below, the count tables after them', async () => {
    const sections = await page.locator('section').evaluateAll((s) => s.map((e) => e.id));
    assert.deepEqual(sections.slice(0, 3), ['calls', 'problems', 'counts']);
    assert.equal(await page.locator('#source-facts').textContent(),
      '\u00b7 695 lines \u00b7 153 records \u00b7 5 calls \u00b7 2 runs');
  });

  test('one row per call, coloured by its outcome, a failed one with its Info', async () => {
    const rows = page.locator('#call-list .call');
    assert.equal(await rows.count(), 5);
    const row = (n) => rows.nth(n).locator('span').allTextContents();
    assert.deepEqual(await row(0), ['1', '1', '1', 'none', 'out', '', '0301234567',
      '16 Telephony', '01:19:04:24', '0.00 s', '1', 'failed: Info 0x2003 (No PLCI available)']);
    assert.deepEqual((await row(1)).slice(3, 7), ['0x101', 'in', '0307654321', '5550100']);
    assert.equal((await row(1))[11], 'rejected by the application: Reject 0x3 (Reject the call, user busy)');
    assert.equal((await row(3))[11], 'not cleared in its run');
    assert.equal((await row(4))[1], '2', 'the call of the second run');
    const classes = await rows.evaluateAll((r) => r.map((e) => e.className.replace(/ ?vrow| ?active/g, '')));
    assert.deepEqual(classes, ['call failed', 'call rejected', 'call cut-off', 'call open', 'call cut-off']);
    const colours = await rows.evaluateAll((r) => r.map((e) => getComputedStyle(e.querySelector('.outcome')).color));
    assert.notEqual(colours[0], colours[1], 'failed and rejected look apart');
    assert.notEqual(colours[0], colours[3]);
  });

  test('problems by kind, errors and warnings in their colours', async () => {
    const groups = page.locator('#problem-list details.problems');
    const kinds = await groups.evaluateAll((g) => g.map((d) => d.dataset.kind + ' ' + d.className));
    assert.deepEqual(kinds, [
      'data problems error', 'unanswered problems error', 'result problems error', 'info problems error',
      'disconnect problems error', 'late problems warning', 'unknown problems warning']);
    assert.match(await groups.first().textContent(),
      /Data blocks beyond what the registration allows: 2 errors.*line 310 error DATA_B3_REQ makes 3 data blocks outstanding on NCCI 0x10201, more than maxBDataBlocks 2/s);
    assert.match(await groups.nth(1).textContent(),
      /Indications without their response: 2 errors.*line 371 error CONNECT_IND not answered: no CONNECT_RESP with its number follows.*line 386 error INFO_IND not answered/s);
    assert.match(await groups.nth(5).textContent(), /line 112 warning CONNECT_IND answered after 4\.\d\d s, by CONNECT_RESP at line 127/);
    const [error, warning] = await Promise.all([groups.first(), groups.nth(5)].map((g) =>
      g.locator('summary').evaluate((s) => getComputedStyle(s).color)));
    assert.notEqual(error, warning);
  });

  test('the filters offer each ApplID and each connection once', async () => {
    assert.deepEqual(await texts(page.locator('#filter-applid option')), ['all', '1'],
      'no ApplID 0 from the failed registration');
    const titles = await texts(page.locator('#filter-connection option'));
    assert.equal(new Set(titles).size, titles.length, titles.join('\n'));
    assert.equal(titles.length, 1 + 7);
  });

  test('a problem opens its record beside the list, under a permalink; Back and reload', async () => {
    await page.locator('#problem-list a', { hasText: 'line 59' }).click();
    await page.waitForFunction(() => location.hash === '#line-59');
    assert.match(await detail(page), /CONNECT_CONF.*Line59.*Answers.*CONNECT_REQ at line 37.*error: CONNECT_CONF Info 0x2003 \(No PLCI available\).*Info += 0x2003 {2}\u2190 No PLCI available/s);
    const block = page.locator('#viewer .vrow.selected');
    assert.ok(await block.count() > 0, 'the record is marked in the full protocol');
    assert.match(await block.first().textContent(), /^59CONNECT_CONF/);

    await page.locator('#problem-list a', { hasText: 'line 310' }).click();
    await page.waitForFunction(() => location.hash === '#line-310');
    await page.goBack();
    await page.waitForFunction(() => document.querySelector('#detail-body h3')?.textContent === 'CONNECT_CONF');
    assert.equal(new URL(page.url()).hash, '#line-59');

    await page.reload();
    await page.waitForFunction(() => document.body.dataset.ready === '1');
    await page.waitForFunction(() => document.querySelector('#detail-body h3')?.textContent === 'CONNECT_CONF');
  });

  test('a call opens its flow from the keyboard: Tab, arrows, Enter', async () => {
    await page.locator('#call-list .vlist').focus();
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.querySelector('#tab-connection').getAttribute('aria-selected') === 'true');
    const rows = await flowRows(page);
    assert.deepEqual(rows.slice(0, 9), ['CONNECT_IND <', 'silence', 'CONNECT_RESP >',
      'CONNECT_ACTIVE_IND <', 'CONNECT_ACTIVE_RESP >', 'CONNECT_B3_IND <', 'CONNECT_B3_RESP >',
      'CONNECT_B3_ACTIVE_IND <', 'CONNECT_B3_ACTIVE_RESP >']);
    assert.deepEqual(rows.slice(9), ['DATA_B3 \u00d7 18', 'DISCONNECT_B3_IND <', 'DISCONNECT_B3_RESP >',
      'DISCONNECT_IND <', 'DISCONNECT_RESP >']);
    assert.match(await page.locator('#flow-facts').textContent(),
      /cut off: Reason 0x34A2.*data blocks outstanding at most: 3 sent, 1 received, of maxBDataBlocks 2/);
    // The flow has the focus: arrows move through it, Enter opens a record.
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.querySelector('#detail-body h3')?.textContent === 'CONNECT_RESP');
    assert.match(await detail(page), /Since its start4\.\d\d s/);
    assert.match(await detail(page), /AnswersCONNECT_IND at line 112 after 4\.\d\d s/);
    // The late answer tells its delay on the arrow too.
    assert.match(await page.locator('#flow-list .step').first().textContent(), /answered after 4\.\d\d s/);
  });

  test('all connections in one ladder, a lane for the application and one for CAPI', async () => {
    await page.locator('#tab-all').click();
    await painted(page);
    assert.deepEqual(await texts(page.locator('#flow-lanes span')), ['', 'Application 1', 'CAPI']);
    const labels = await page.locator('#flow-list .step .label').allTextContents();
    assert.deepEqual(labels.slice(0, 6), ['LISTEN_REQ', 'LISTEN_CONF', 'CONNECT_REQ #1', 'CONNECT_CONF #1',
      'CONNECT_IND #2', 'CONNECT_RESP #2']);
  });

  test('search: a hex value and a name; Enter goes to the first hit, then from hit to hit', async () => {
    await page.fill('#search', '0x34a2');
    await page.press('#search', 'Enter');
    await page.waitForFunction(() => capiReport.state.searched);
    assert.equal(await page.locator('#search-status').textContent(), '2 records');
    assert.match(await page.locator('#filter-count').textContent(), /^2 of 15[0-9] entries$/);
    assert.ok(await page.locator('#viewer mark').count() >= 2);
    const hits = await page.evaluate(() => capiReport.state.hits.map((i) => '#line-' + capiReport.index.line[i]));
    await page.waitForFunction((hash) => location.hash === hash, hits[0]);
    assert.equal(await page.locator('#detail-body h3').textContent(), 'DISCONNECT_IND');
    await page.press('#search', 'Enter');
    await page.waitForFunction((hash) => location.hash === hash, hits[1]);
    await page.press('#search', 'Enter');
    await page.waitForFunction((hash) => location.hash === hash, hits[0]);
    await page.press('#search', 'Shift+Enter');
    await page.waitForFunction((hash) => location.hash === hash, hits[1]);
    await page.fill('#search', 'info_ind');
    await page.press('#search', 'Enter');
    await page.waitForFunction(() => capiReport.state.searched);
    assert.equal(await page.locator('#search-status').textContent(), '1 record');
    await page.fill('#search', '');
    await page.press('#search', 'Enter');
    await page.waitForFunction(() => capiReport.state.query === '');
  });

  test('search: the meanings the page shows beside the values are searched too', async () => {
    const found = async (query) => {
      await page.fill('#search', query);
      await page.press('#search', 'Enter');
      await page.waitForFunction(() => capiReport.state.searched);
      return page.evaluate(() => capiReport.state.hits.map((i) => capiReport.index.nameOf(i)));
    };
    assert.deepEqual(await found('user BUSY'), ['CONNECT_RESP', 'DISCONNECT_IND'], 'Reject 3, cause 17');
    assert.deepEqual(await found('cause 34:'), ['DISCONNECT_IND', 'DISCONNECT_IND']);
    assert.deepEqual(await found('no plci available'), ['CONNECT_CONF']);
    await clearFilters(page);
  });

  test('runs apart, and a time range', async () => {
    assert.deepEqual(await texts(page.locator('#filter-run option')),
      ['all', 'run 1 from line 2', 'run 2 from line 410']);
    assert.match(await page.locator('#counts').textContent(), /Runs.*1line 2.*the start of the protocol.*2line 410.*ApplID 1 registered again/s);
    const shownNow = () => page.evaluate(() => [...(capiReport.state.shown || [])]);
    await page.selectOption('#filter-run', '1');
    const run = await shownNow();
    assert.equal(run[0], await page.evaluate(() => {
      const { summary, layout: { Summary, Run } } = capiReport;
      return summary[Summary.Runs][1][Run.FirstEntry];
    }));
    // The first run from the late answer on.
    await page.selectOption('#filter-run', '0');
    const first = await shownNow();
    await page.fill('#filter-from', '01:19:08');
    await page.locator('#filter-from').dispatchEvent('change');
    const late = await shownNow();
    assert.ok(late.length > 0 && late.length < first.length, `${late.length} of ${first.length}`);
    assert.ok(await page.evaluate((entries) => entries.every((i) => capiReport.index.time[i] >= 474800), late));
    assert.ok(!(await page.evaluate((entries) => entries.map((i) => capiReport.index.nameOf(i)), late)).includes('LISTEN_REQ'));
  });

  test('exports: the call list as CSV, the shown records and one call as text', async () => {
    await clearFilters(page);
    const csv = (await saved(page, '#export-calls')).split('\r\n');
    assert.equal(csv[0], 'run,applid,plci,direction,calling,called,cip,start,duration_s,outcome,start_line,end_line');
    assert.equal(csv[1], '1,1,,outgoing,,0301234567,16,01:19:04:24,0.00,failed: Info 0x2003 (No PLCI available),37,61');
    assert.equal(csv.length, 7);
    await page.selectOption('#filter-name', 'CONNECT_CONF');
    const shownText = await saved(page, '#export-protocol');
    assert.match(shownText, /^CONNECT_CONF {15}ID=001 #0x0002 LEN=0014 {5}\d\d:\d\d:\d\d:\d\d\r\n  Controller\/PLCI\/NCCI {12}= 0x1\r\n  Info {28}= 0x2003\r\n/);
    await page.selectOption('#filter-name', '');
    await page.evaluate(() => capiReport.showConnection(capiReport.calls[1]));
    const one = await saved(page, '#export-connection');
    assert.equal(one.match(/^[A-Z_]+ +ID=/gm).length, 4, 'CONNECT_IND, its RESP, DISCONNECT_IND, its RESP');
  });

  test('explanations: every table in its place, error values in red', async () => {
    const stray = await page.locator('#explanations').evaluate((s) =>
      [...s.querySelectorAll('table')].filter((t) => t.closest('#explanation-tables') === null).length);
    assert.equal(stray, 0);
    const row = page.locator('#explanation-tables tr', { hasText: '0x2003' });
    assert.match(await row.textContent(), /0x2003No PLCI available/);
    const [bad, good] = await Promise.all([row, page.locator('#explanation-tables tr', { hasText: 'Request accepted' })]
      .map((r) => r.locator('td').nth(1).evaluate((td) => getComputedStyle(td.firstChild).color)));
    assert.notEqual(bad, good);
    assert.doesNotMatch(await page.locator('#explanations').textContent(), /\?\)/, 'no meaning with a question mark');
  });
});

describe('what the bytes say, read out', () => {
  let page;
  before(async () => { page = await open('contents.prt', { text: contentsProtocol() }); });
  after(() => page.close());

  test('the record pane reads out each parameter beside its bytes', async () => {
    assert.deepEqual(page.errors, []);
    await page.evaluate(() => capiReport.showLine(9));
    await page.waitForFunction(() => /CONNECT_IND/.test(document.querySelector('#detail-body h3')?.textContent));
    const pre = await page.locator('#detail-body pre').textContent();
    assert.match(pre, /CallingPartyNumber += <00 a3> {2}\u2190 restricted \(number of unknown type, unknown plan, presentation restricted, network provided\)/);
    assert.match(pre, /BC += <90 90 a3> {2}\u2190 3\.1 kHz audio, circuit mode 64 kbit\/s, layer 1 G\.711 A-law/);
    assert.match(pre, /HLC += <91 84> {2}\u2190 facsimile group 2\/3/);
  });

  test('the flow: the Q.931 message, the display, the DTMF digits, the fax, a refused call in its fold', async () => {
    await page.evaluate(() => capiReport.showConnection(capiReport.calls[0]));
    await page.waitForFunction(() => [...document.querySelectorAll('#flow-list .detail')].some((d) =>
      d.textContent.includes('DTMF')));
    // The rows at the top, then those at the end of the ladder.
    const details = await texts(page.locator('#flow-list .step .detail'));
    await page.locator('#flow-list .vlist').evaluate((v) => { v.scrollTop = v.scrollHeight; });
    await painted(page);
    const all = details.concat(await texts(page.locator('#flow-list .step .detail'))).join('\n');
    assert.match(all, /Q\.931 message ALERTING/);
    assert.match(all, /element Display \u00b7 "Anna"/);
    assert.match(all, /DTMF digits "42"/);
    assert.match(all, /9600 bit\/s, standard resolution, SFF, 2 pages, remote station "ab1"/);
    assert.match(all, /Calling restricted/);
    assert.match(all, /6 messages until .* \u00b7 1 call refused \(queue full\)/, 'the fold of the transfer');
    // The refused call, chosen, opens the fold and stands in it towards CAPI.
    await page.evaluate(() => {
      const { index } = capiReport;
      for (let i = 0; i < index.count; i++) {
        if (index.isCall(i) && index.connection[i] !== 0) capiReport.select(i, 'link');
      }
    });
    await page.waitForFunction(() => document.querySelector('#flow-list .step.refused.to-capi') !== null);
    assert.ok(await page.locator('#flow-list .step.fold.open').count() === 1);
    assert.match(await page.locator('#flow-list .step.refused').textContent(),
      /CAPI_PUT_MESSAGE.*0x1103 Message not accepted because of a queue full condition/);
  });

  test('problems of one shape are one entry, each of them within it', async () => {
    const info = page.locator('#problem-list details.problems[data-kind="info"]');
    assert.match(await info.locator('summary').first().textContent(), /3 errors/);
    const group = info.locator('.group');
    assert.equal(await group.count(), 1);
    assert.match(await group.textContent(),
      /3 \u00d7 line 110 error DATA_B3_CONF Info 0x1008 \(OS resource error \(no memory\)\), the last at line 120/);
    await group.locator('button.toggle').click();
    assert.deepEqual(await texts(info.locator('.member a')), ['line 110', 'line 115', 'line 120']);
    await info.locator('.group button.toggle').click();
    assert.equal(await info.locator('.member').count(), 0);
  });

  test('the search finds what only a readout says', async () => {
    await page.evaluate(() => capiReport.search('g.711 a-law'));
    await page.waitForFunction(() => capiReport.state.searched);
    assert.deepEqual(await page.evaluate(() => [...capiReport.state.hits].map((i) => capiReport.index.nameOf(i))),
      ['CONNECT_IND']);
    await page.evaluate(() => capiReport.search(''));
  });

  test('the explanations and the call list carry the readouts', async () => {
    const tables = page.locator('#explanation-tables > div', { has: page.locator('h3', { hasText: 'BC' }) });
    assert.match(await tables.locator('tbody').textContent(), /<90 90 a3>3\.1 kHz audio, circuit mode 64 kbit\/s/);
    const [call] = await callCells(page);
    assert.equal(call.Calling, 'restricted');
    assert.equal(call.Fax, '9600 bit/s, 2 pages, remote station "ab1"');
  });
});

describe("the demo's protocol, written by the module", () => {
  let page;
  before(async () => { page = await open('demo.prt', { file: demo }); });
  after(() => page.close());

  test('one call, no problems, its flow in order', async () => {
    assert.deepEqual(page.errors, []);
    assert.equal(await page.locator('#source-facts').textContent(),
      '\u00b7 215 lines \u00b7 52 records \u00b7 1 call');
    assert.equal(await page.locator('#problem-list').textContent(), 'none');
    await page.locator('#call-list .call').click();
    assert.deepEqual(await flowRows(page), ['CONNECT_IND <', 'CONNECT_RESP >', 'CONNECT_ACTIVE_IND <',
      'CONNECT_ACTIVE_RESP >', 'CONNECT_B3_IND <', 'CONNECT_B3_RESP >', 'CONNECT_B3_ACTIVE_IND <',
      'CONNECT_B3_ACTIVE_RESP >', 'DATA_B3 \u00d7 4', 'DISCONNECT_B3_IND <', 'DISCONNECT_B3_RESP >',
      'DISCONNECT_IND <', 'DISCONNECT_RESP >']);
    const fold = page.locator('#flow-list .step.fold');
    assert.match(await fold.textContent(), /4 messages until .* 12 bytes sent \u00b7 31 bytes received/);
    await fold.click();
    assert.deepEqual((await flowRows(page)).slice(8, 11), ['DATA_B3 \u00d7 4', 'DATA_B3_IND <', 'DATA_B3_REQ >']);
    assert.match(await page.locator('#flow-list .step', { hasText: 'DATA_B3_REQ' }).textContent(),
      /DataHandle 0x7 \u00b7 12 bytes \u00b7 \u2192 DATA_B3_CONF/);
    await page.locator('#flow-list .step.fold').click();
    assert.equal((await flowRows(page)).length, 13);
  });

  test('the full protocol shows every line as the file has it', async () => {
    const file = readFileSync(demo).toString('latin1').split('\r\n');
    await page.locator('#viewer .vlist').evaluate((v) => { v.style.height = '100000px'; });
    await page.waitForFunction(() => document.querySelectorAll('#viewer .vrow').length > 200 &&
      !document.querySelector('#viewer .loading'));
    const shown = await page.locator('#viewer .vrow').evaluateAll((rows) => rows.map((row) =>
      [Number(row.querySelector('.ln').textContent),
        [...row.childNodes].slice(1).filter((n) => !n.classList?.contains('note')).map((n) => n.textContent).join('')]));
    assert.equal(shown.length, file.length - 1);
    for (const [number, text] of shown) assert.equal(text, file[number - 1], `line ${number}`);
    await page.locator('#viewer .vlist').evaluate((v) => { v.style.height = ''; });
  });
});

describe("the demo's protocol in two files, rotated between a request and its confirmation", () => {
  let page;
  before(async () => {
    const lines = readFileSync(demo).toString('latin1').split('\r\n');
    const conf = lines.findIndex((line) => line.startsWith('DATA_B3_CONF'));
    page = await open('capi2032.prt', { text: lines.slice(conf - 1).join('\r\n'),
      rotated: lines.slice(0, conf - 1).join('\r\n') + '\r\n' });
  });
  after(() => page.close());

  test('one call across the files; a permalink to a line of the second, its request in the first; Back', async () => {
    assert.deepEqual(page.errors, []);
    assert.equal(await page.locator('#source-facts').textContent(),
      '\u00b7 2 files \u00b7 215 lines \u00b7 52 records \u00b7 1 call');
    const heading = () => page.locator('#detail-body h3').textContent();
    await page.goto(page.url() + '#line-2-of-capi2032.prt');
    await page.waitForFunction(() => document.body.dataset.ready === '1');
    await page.waitForFunction(() => document.querySelector('#detail-body h3')?.textContent === 'DATA_B3_CONF');
    assert.match(await detail(page), /Filecapi2032\.prtLine2.*Answers.*DATA_B3_REQ at line 163 of capi2032\.1\.prt/s);
    assert.match(await page.locator('#viewer .vrow.selected').first().textContent(), /^2capi2032\.prtDATA_B3_CONF/);

    await page.locator('#detail-body a', { hasText: 'DATA_B3_REQ at line 163' }).click();
    await page.waitForFunction(() => location.hash === '#line-163-of-capi2032.1.prt');
    assert.equal(await heading(), 'DATA_B3_REQ');
    await page.goBack();
    await page.waitForFunction(() => document.querySelector('#detail-body h3')?.textContent === 'DATA_B3_CONF');
    assert.equal(new URL(page.url()).hash, '#line-2-of-capi2032.prt');

    const csv = (await saved(page, '#export-calls')).split('\r\n');
    assert.match(csv[0], /,outcome,start_file,start_line,end_file,end_line$/);
    assert.match(csv[1], /,capi2032\.1\.prt,54,capi2032\.prt,\d+$/);

    // The search's hits counted in each file; the saved text notes where each file's records begin.
    await page.fill('#search', 'DATA_B3');
    await page.press('#search', 'Enter');
    await page.waitForFunction(() => capiReport.state.searched);
    assert.equal(await page.locator('#search-status').textContent(),
      '4 records: 3 in capi2032.1.prt, 1 in capi2032.prt');
    const notes = (await saved(page, '#export-protocol')).split('\r\n').filter((line) => line.startsWith('('));
    assert.deepEqual(notes, ['(from line 146 of capi2032.1.prt)', '(from line 2 of capi2032.prt)']);
    await clearFilters(page);
  });
});

describe('a call with 200,000 data messages, then a run of its own', () => {
  let page;
  before(async () => { page = await open('data.prt', { text: dataProtocol(100000) }); });
  after(() => page.close());

  test('the fold opens at once and draws only the rows in view', async () => {
    await page.locator('#call-list .call', { hasText: '0301234567' }).click();
    const fold = page.locator('#flow-list .step.fold');
    assert.match(await fold.textContent(),
      /DATA_B3 \u00d7 200,000.*25,000 KiB sent \u00b7 0 bytes received \u00b7 12,800 bytes\/s/);
    await fold.click();
    await page.waitForSelector('#flow-list .step.fold.open');
    await painted(page);
    assert.ok(await page.locator('#flow-list .step').count() < 60, 'only the rows in view are drawn');
    assert.equal(await page.evaluate(() => capiReport.flow.rows.length), 6 + 1 + 100000 + 1 + 2,
      'the call\'s six messages, the fold, its REQs with their CONF beside, a silence, the clearing');
    // A row: its time, the time since the one before, DataHandle, its CONF beside.
    const row = page.locator('#flow-list .step', { hasText: 'DATA_B3_REQ' }).nth(2);
    assert.match(await row.textContent(), /00:00:01:09\+0\.01 s \u00b7 t 0\.09 sDATA_B3_REQDataHandle 0x3 \u00b7 256 bytes \u00b7 \u2192 DATA_B3_CONF after 0\.01 s/);
    // The last rows, far down.
    await page.locator('#flow-list .vlist').focus();
    await page.keyboard.press('End');
    await painted(page);
    assert.match(await page.locator('#flow-list .step').last().textContent(), /DISCONNECT_RESP/);
  });

  test('a long silence is marked, numbers are grouped', async () => {
    await page.evaluate(() => {
      const flow = capiReport.flow;
      flow.list.setActive([...flow.rows].findIndex((r) => r < 0 && flow.specials[-1 - r].silence));
    });
    await painted(page);
    assert.match(await page.locator('#flow-list .step.silence').textContent(), /12\.34 s without a message/);
    assert.match(await page.locator('#flow-facts').textContent(), /^200,008 messages/);
  });

  test('a search finds what only the first or the last of many chunks holds', async () => {
    assert.ok(await page.evaluate(() => capiReport.text.chunks.length) > 20);
    for (const [query, names] of [['calledpartynumber', ['CONNECT_IND']], ['listen_', ['LISTEN_REQ', 'LISTEN_CONF']]]) {
      await page.fill('#search', query);
      await page.press('#search', 'Enter');
      await page.waitForFunction(() => capiReport.state.searched);
      assert.deepEqual(await page.evaluate(() => capiReport.state.hits.map((i) => capiReport.index.nameOf(i))), names);
    }
    await clearFilters(page);
  });

  test('a new run when the time stamps go back; nothing is paired across it', async () => {
    assert.match(await page.locator('#counts').textContent(), /time stamps of ApplID 1 go back/);
    assert.match(await page.locator('#problem-list').textContent(),
      /DATA_B3_REQ not confirmed/);
  });
});

describe('two data transfers at the same time', () => {
  let page;
  before(async () => { page = await open('concurrent.prt', { text: concurrentDataProtocol() }); });
  after(() => page.close());

  test("each connection's transfer folds in its own lane, with its bytes", async () => {
    assert.deepEqual(page.errors, []);
    await page.locator('#tab-all').click();
    await painted(page);
    assert.deepEqual(await flowRows(page), ['CONNECT_IND #1 <', 'CONNECT_RESP #1 >',
      'CONNECT_B3_ACTIVE_IND #1 <', 'CONNECT_B3_ACTIVE_RESP #1 >', 'CONNECT_IND #2 <', 'CONNECT_RESP #2 >',
      'CONNECT_B3_ACTIVE_IND #2 <', 'CONNECT_B3_ACTIVE_RESP #2 >', 'DATA_B3 \u00d7 8 #1', 'DATA_B3 \u00d7 8 #2', 'DISCONNECT_IND #1 <',
      'DISCONNECT_RESP #1 >', 'DISCONNECT_IND #2 <', 'DISCONNECT_RESP #2 >']);
    const folds = page.locator('#flow-list .step.fold');
    assert.match(await folds.nth(0).textContent(), /1,024 bytes sent \u00b7 0 bytes received/);
    assert.match(await folds.nth(1).textContent(), /0 bytes sent \u00b7 512 bytes received/);
    const lanes = await folds.evaluateAll((rows) => rows.map((r) => r.querySelector('.arrow').style.gridColumn));
    assert.notEqual(lanes[0], lanes[1]);
  });

  test('in an open fold a request whose confirmation failed is marked, its Info whole', async () => {
    await page.locator('#flow-list .step.fold').first().click();
    const failed = page.locator('#flow-list .step', { hasText: 'DataHandle 0x3' }).first();
    assert.match(await failed.getAttribute('class'), /\berror\b/);
    assert.match(await failed.locator('.detail').textContent(), /^\u2192 DATA_B3_CONF .*Info 0x300c /);
    // The failure drawn whole inside the row, whatever comes after it.
    assert.ok(await failed.locator('.detail').evaluate((d) => {
      const failure = 'Info 0x300c Data length not supported by the current protocol';
      const range = document.createRange();
      const at = d.firstChild.textContent.indexOf(failure);
      range.setStart(d.firstChild, at);
      range.setEnd(d.firstChild, at + failure.length);
      const box = d.getBoundingClientRect();
      return at >= 0 && [...range.getClientRects()].every((r) => r.bottom <= box.bottom + 1 && r.right <= box.right + 1);
    }), 'its failure whole');
    const others = await page.locator('#flow-list .step:not(.fold)', { hasText: 'DATA_B3_REQ' })
      .evaluateAll((rows) => rows.filter((r) => r.classList.contains('error')).length);
    assert.equal(others, 1, 'only that one');
  });
});

describe('foreign text', () => {
  let page;
  before(async () => { page = await open('foreign.prt', { text: foreignProtocol() }); });
  after(() => page.close());

  test('a byte order mark is no line of its own; a 30 MB line is shown cut, with its length', async () => {
    assert.deepEqual(page.errors, []);
    const problems = await page.locator('#problem-list').textContent();
    assert.match(problems, /Lines that are no part of a record: 1 warning.*line 8 warning line of no record, 31,457,280 bytes: x+\.\.\./s);
    assert.doesNotMatch(problems, /line 1 /);
    await page.locator('#problem-list a', { hasText: 'line 8' }).click();
    await page.waitForFunction(() => document.querySelector('#viewer .vrow.selected .note') !== null);
    assert.match(await page.locator('#viewer .vrow.selected .note').textContent(),
      /a line of 31,457,280 bytes, cut to its first 262,144/);
  });

  test('a block that lost its last lines is incomplete, its bytes still counted', async () => {
    assert.match(await page.locator('#problem-list').textContent(),
      /Records that end before all their lines: 1 warning.*DATA_B3_IND ends before all its lines/s);
    await page.locator('#call-list p, #call-list .call').first().waitFor();
    const received = await page.evaluate(() => {
      const { connections, layout: { Connection } } = capiReport;
      return connections.find((c) => c[Connection.BytesReceived] > 0)?.[Connection.BytesReceived];
    });
    assert.equal(received, 9);
  });
});

describe("a protocol with its writers' context, two processes at once", () => {
  let page;
  before(async () => { page = await open('context.prt', { text: contextProtocol() }); });
  after(() => page.close());
  const shownNow = () => page.evaluate(() => [...(capiReport.state.shown || [])]);
  const column = (name, entries) => page.evaluate(([n, e]) => e.map((i) => capiReport.index[n][i]), [name, entries]);

  test('applications and runs told apart by process', async () => {
    assert.deepEqual(page.errors, []);
    assert.equal(await page.locator('#source-facts').textContent(),
      '\u00b7 98 lines \u00b7 21 records \u00b7 1 call \u00b7 2 runs \u00b7 2 processes');
    assert.equal(await page.locator('#problem-list').textContent(), 'none',
      'each LISTEN_REQ answered in its own process');
    const rows = (title) => page.locator('#count-tables > div', { has: page.locator('h3', { hasText: title }) })
      .locator('tbody tr').evaluateAll((r) => r.map((e) => [...e.cells].map((c) => c.textContent).join('|')));
    // In times of day, from the first record to the last of each process.
    assert.deepEqual(await rows('Runs'), ['1|1200|line 2|09:00:00.000 \u2013 09:00:09.020 (9.02 s)|the start of the protocol',
      '2|3400|line 9|09:00:00.010 \u2013 09:00:09.000 (8.99 s)|process 3400']);
    assert.deepEqual(await rows('Applications'), ['1|1200|1|line 2|line 97|7|6', '2|3400|2|line 9|\u2013|7|2']);
    assert.deepEqual(await rows('Processes and threads'), ['1200|11|8|line 2', '1200|12|7|line 27', '3400|21|6|line 9']);
    await page.locator('#tab-all').click();
    await painted(page);
    assert.deepEqual(await texts(page.locator('#flow-lanes span')),
      ['', 'Application 1 \u00b7 pid 1200', 'Application 2 \u00b7 pid 3400', 'CAPI']);
  });

  test('process and thread filters, and who wrote each record in the full protocol', async () => {
    await page.selectOption('#filter-process', '3400');
    const of3400 = await shownNow();
    assert.equal(of3400.length, 6);
    assert.deepEqual(new Set(await column('process', of3400)), new Set([3400]));
    await page.waitForFunction(() => document.querySelector('#viewer .vrow.first .who') !== null);
    assert.equal(await page.locator('#viewer .vrow.first .who').first().textContent(), '3400 21');
    await page.selectOption('#filter-process', '');
    await page.selectOption('#filter-thread', '1200 12');
    const thread = await shownNow();
    assert.equal(thread.length, 7);
    assert.deepEqual(new Set(await column('thread', thread)), new Set([12]));
    // The run of process 3400 lies among the records of the other.
    await page.selectOption('#filter-thread', '');
    await page.selectOption('#filter-run', '1');
    assert.deepEqual(await shownNow(), of3400);
    await clearFilters(page);
  });

  test('times of day on the diagrams, the slowest calls in the summary', async () => {
    assert.equal((await callCells(page))[0].Start, '09:00:03.000');
    await page.locator('#call-list .call').click();
    const times = await page.locator('#flow-list .step .time').evaluateAll((cells) =>
      cells.map((c) => c.firstChild.textContent));
    assert.deepEqual(times, ['09:00:03.000', '09:00:03.010', '09:00:09.000', '09:00:09.010']);
    const durations = page.locator('table.durations tr', { hasText: 'CAPI_WAIT_FOR_SIGNAL' });
    assert.equal(await durations.textContent(), 'CAPI_WAIT_FOR_SIGNAL12.50 s2.50 s');
    assert.equal(await page.locator('table.durations tr', { hasText: 'CAPI_PUT_MESSAGE' }).textContent(),
      'CAPI_PUT_MESSAGE433 \u00b5s40 \u00b5s \u00b7 35 \u00b5s \u00b7 30 \u00b5s \u00b7 25 \u00b5s');
    await durations.locator('a').click();
    await page.waitForFunction(() => document.querySelector('#detail-body h3')?.textContent === 'CAPI_WAIT_FOR_SIGNAL');
    assert.match(await detail(page), /Line27.*Process1200Thread12Began09:00:00\.030Took2\.50 s/s);
  });
});

// Every cell of the call list and every line of the record pane whole, at the
// widths people use.
async function nothingCut(page) {
  const cut = await page.evaluate(() => {
    const over = (e) => e.scrollWidth > e.clientWidth + 1;
    return [...document.querySelectorAll('#call-list .call > span, #call-list .call-head button')]
      .filter(over).map((e) => e.textContent)
      .concat(over(document.querySelector('#detail')) ? ['the record pane'] : []);
  });
  assert.deepEqual(cut, []);
}

for (const width of [1366, 1920]) {
  describe(`the call list at ${width} px`, () => {
    let page;
    before(async () => {
      page = await open(`calls-${width}.prt`, { text: callsProtocol(), viewport: { width, height: 900 } });
    });
    after(() => page.close());

    test('every identifier whole, in the call list and in the record pane', async () => {
      assert.deepEqual(page.errors, []);
      const rows = await callCells(page);
      assert.deepEqual(rows.map((r) => [r.PLCI, r.Calling, r.Called, r.Duration]), [
        ['0x1f01', '03012345678901', '55501009876', '6 min 12.01 s'], ['0x201', '0307654321', '', '0.02 s'],
        ['none', '', '0301234567', '0.01 s'], ['0x301', '0305550000', '', '0.00 s']]);
      assert.equal(rows[1].Outcome, 'rejected by the application: Reject 0x3 (Reject the call, user busy)');
      await nothingCut(page);
      // A record with the longest of meanings: decoded whole, each line on one line.
      await page.evaluate(() => capiReport.showLine(capiReport.connections[capiReport.calls[1]][
        capiReport.layout.Connection.LastLine] - 1));
      await page.waitForFunction(() => document.querySelector('#detail-body pre') !== null);
      await nothingCut(page);
      const wrapped = await page.locator('#detail-body pre').evaluate((pre) =>
        Math.round(pre.getBoundingClientRect().height / parseFloat(getComputedStyle(pre).lineHeight)) -
        pre.textContent.split('\n').length + 1);
      assert.equal(wrapped, 0, 'no line of the record wraps');
    });

    test('sorted by a column, and back', async () => {
      const numbers = async () => (await callCells(page)).map((r) => r['#']);
      await page.click('#call-list .call-head button:text-is("Duration")');
      assert.deepEqual(await numbers(), ['4', '3', '2', '1']);
      await page.click('#call-list .call-head button:text-is("Duration")');
      assert.deepEqual(await numbers(), ['1', '2', '3', '4']);
      assert.equal(await page.locator('#call-list .call-head button:text-is("Duration")')
        .getAttribute('aria-sort'), 'descending');
      await page.click('#call-list .call-head button:text-is("Calling")');
      assert.deepEqual(await numbers(), ['3', '1', '4', '2']);
      await page.click('#call-list .call-head button:text-is("#")');
      assert.deepEqual(await numbers(), ['1', '2', '3', '4']);
    });

    test('filtered as the flow and the protocol are, with its count', async () => {
      const numbers = async () => (await callCells(page)).map((r) => r['#']);
      await page.selectOption('#filter-applid', '2');
      assert.deepEqual(await numbers(), ['2']);
      assert.equal(await page.locator('#call-count').textContent(), '1 of 4 calls');
      await page.selectOption('#filter-applid', '');
      await page.check('#filter-problems');
      assert.deepEqual(await numbers(), ['3']);
      await page.uncheck('#filter-problems');
      await page.fill('#search', '0305550000');
      await page.press('#search', 'Enter');
      await page.waitForFunction(() => capiReport.state.searched);
      assert.deepEqual(await numbers(), ['4']);
      await page.fill('#search', '');
      await page.press('#search', 'Enter');
      await page.fill('#filter-from', '00:00:03');
      await page.fill('#filter-to', '00:00:04');
      await page.locator('#filter-to').dispatchEvent('change');
      assert.deepEqual(await numbers(), ['1', '3', '4'], 'the calls that were up between');
      await clearFilters(page);
      assert.equal(await page.locator('#call-count').textContent(), '4 calls');
    });

    test('the CSV: every call, its duration in seconds', async () => {
      const csv = (await saved(page, '#export-calls')).split('\r\n');
      assert.deepEqual(csv.slice(1, 5).map((line) => line.split(',')[8]), ['372.01', '0.02', '0.01', '0.00']);
    });
  });
}

describe("the call list with the writers' context", () => {
  let page;
  before(async () => { page = await open('calls-context.prt', { text: callsProtocol({ context: true }) }); });
  after(() => page.close());

  test('a process column, times of day, durations to the millisecond', async () => {
    assert.deepEqual(page.errors, []);
    const rows = await callCells(page);
    assert.deepEqual(rows.map((r) => [r.Process, r.Start, r.Duration]), [
      ['1200', '09:00:01.000', '6 min 12.01 s'], ['3400', '09:00:02.000', '20 ms'],
      ['1200', '09:00:03.000', '10 ms'], ['1200', '09:00:04.000', '5 ms']]);
    const csv = (await saved(page, '#export-calls')).split('\r\n');
    assert.deepEqual(csv.slice(1, 5).map((line) => line.split(',').slice(7, 9).join(' ')),
      ['09:00:01.000 372.010', '09:00:02.000 0.020', '09:00:03.000 0.010', '09:00:04.000 0.005']);
  });

  test('From and To take times of day; what they cannot read, they say', async () => {
    await page.fill('#filter-from', '09:00:03');
    await page.locator('#filter-from').dispatchEvent('change');
    assert.deepEqual((await callCells(page)).map((r) => r['#']), ['1', '3', '4']);
    assert.ok(await page.evaluate(() => capiReport.state.shown.every((i) =>
      capiReport.index.clock[i] >= 3 * 1000 + 9 * 3600000 + 1)));
    await page.fill('#filter-to', '00:00:02:00');
    await page.locator('#filter-to').dispatchEvent('change');
    assert.match(await page.locator('#filter-count').textContent(), /take a time as hh:mm:ss\.mmm/);
    assert.equal(await page.locator('#filter-to').getAttribute('aria-invalid'), 'true');
    await clearFilters(page);
  });
});

describe("the 64-bit module's protocol", () => {
  let page;
  before(async () => { page = await open('capi2064.prt', { text: data64Protocol() }); });
  after(() => page.close());

  test('the bytes of the data blocks counted, Data64 lines no damage', async () => {
    assert.deepEqual(page.errors, []);
    const problems = await page.locator('#problem-list').textContent();
    assert.equal(problems, 'Data blocks the module could not read: 1 errorline 62 error DATA_B3_REQ Data64: ' +
      '[unreadable: 32 bytes at 0x1ffff00000000]');
    await page.locator('#call-list .call').click();
    assert.match(await page.locator('#flow-list .step.fold').textContent(),
      /44 bytes sent \u00b7 9 bytes received/);
  });

  test('the Data64 line in the record and in the full protocol', async () => {
    await page.evaluate(() => capiReport.showLine(37));
    await page.waitForFunction(() => document.querySelector('#detail-body h3')?.textContent === 'DATA_B3_IND');
    assert.match(await detail(page), /Flags {27}= 0x0\n {2}Data64 {26}= Hello 1<0d 0a>\n/);
    assert.match(await page.locator('#viewer .vrow', { hasText: 'Data64' }).first().textContent(),
      /^43 {2}Data64 {26}= Hello 1<0d 0a>$/);
  });
});

test('a profile of a null buffer is a whole record', async () => {
  const page = await open('profile.prt', { text: nullProfileProtocol() });
  try {
    assert.deepEqual(page.errors, []);
    assert.equal(await page.locator('#problem-list').textContent(), 'none');
    await page.evaluate(() => capiReport.showLine(9));
    await page.waitForFunction(() => document.querySelector('#detail-body pre') !== null);
    assert.match(await page.locator('#detail-body pre').textContent(),
      /^CAPI_GET_PROFILE: 0x0000\nController 1\nProfile:\n$/);
  } finally {
    await page.close();
  }
});

test('a long protocol scrolls at a scale and still reaches its last line', async () => {
  // The demo's session 4000 times over: some 860,000 lines, taller than the browser
  // lets an element be.
  const page = await open('long.prt', { text: readFileSync(demo).toString('latin1').repeat(4000) });
  try {
    const space = await page.locator('#viewer .space').evaluate((e) => e.offsetHeight);
    assert.ok(space < 860000 * 17, `scaled: ${space} px`);
    const last = await page.evaluate(() => capiReport.summary[capiReport.layout.Summary.Lines]);
    await page.evaluate((line) => { location.hash = '#line-' + line; }, last - 1);
    await page.waitForFunction(() => document.querySelector('#viewer .vrow.selected') !== null &&
      !document.querySelector('#viewer .loading'));
    assert.match(await page.locator('#viewer .vrow.selected').first().textContent(), /CAPI_RELEASE: 0x0000/);
    const firstLine = () => page.evaluate(() => {
      const top = document.querySelector('#viewer .vlist').getBoundingClientRect().top;
      return Number([...document.querySelectorAll('#viewer .ln')].find((n) => n.getBoundingClientRect().top >= top).textContent);
    });
    await page.locator('#viewer .vlist').scrollIntoViewIfNeeded();
    const before = await firstLine();
    const box = await page.locator('#viewer .vlist').boundingBox();
    await page.mouse.move(box.x + 100, box.y + 100);
    for (let i = 0; i < 5; i++) await page.mouse.wheel(0, -170);
    await page.waitForFunction((line) => {
      const top = document.querySelector('#viewer .vlist').getBoundingClientRect().top;
      const n = [...document.querySelectorAll('#viewer .ln')].find((e) => e.getBoundingClientRect().top >= top);
      return line - Number(n.textContent) >= 48;
    }, before);
    // The wheel moves the content by its own distance, not by the scale: 50 lines.
    assert.ok(Math.abs(before - (await firstLine()) - 50) <= 2, `${before} -> ${await firstLine()}`);
  } finally {
    await page.close();
  }
});
