// ---- Texts and the views that need no index: calls, problems, counts ------------

const $ = (selector) => document.querySelector(selector);
const grouping = new Intl.NumberFormat('en-US');
const count = (n) => grouping.format(n);
const plural = (n, one, many) => count(n) + ' ' + (n === 1 ? one : many);
const hex = (value, width) => value.toString(16).padStart(width || 0, '0');
const pad = (text, width) => (text.length >= width ? text : text + ' '.repeat(width - text.length));

function element(tag, className, content) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (content !== undefined) node.textContent = content;
  return node;
}

// A time as the message blocks write it: hours:minutes:seconds:hundredths.
function clock(hundredths) {
  const two = (n) => String(n).padStart(2, '0');
  const s = Math.floor(hundredths / 100);
  return two(Math.floor(s / 3600)) + ':' + two(Math.floor(s / 60) % 60) + ':' + two(s % 60) + ':' +
    two(hundredths % 100);
}

// A time of day from the writers' context, in milliseconds + 1: "07:08:09.123".
function timeOfDay(clockPlusOne) {
  const ms = clockPlusOne - 1;
  const two = (n) => String(n).padStart(2, '0');
  return two(Math.floor(ms / 3600000)) + ':' + two(Math.floor(ms / 60000) % 60) + ':' +
    two(Math.floor(ms / 1000) % 60) + '.' + String(ms % 1000).padStart(3, '0');
}

// What a call took: "15 \u00b5s", "1.25 ms", "2.50 s", "3 min 5.20 s".
function took(us) {
  if (us < 1000) return us + ' \u00b5s';
  if (us < 1000000) return (us / 1000).toFixed(2) + ' ms';
  return span(Math.round(us / 10000));
}

// A span of time: "0.42 s", "3 min 5.20 s", "1 h 2 min 3.00 s".
function span(hundredths) {
  const h = Math.floor(hundredths / 360000);
  const m = Math.floor(hundredths / 6000) % 60;
  const s = (hundredths % 6000) / 100;
  if (h > 0) return h + ' h ' + m + ' min ' + s.toFixed(2) + ' s';
  if (m > 0) return m + ' min ' + s.toFixed(2) + ' s';
  return s.toFixed(2) + ' s';
}

// Reads "hh:mm:ss", "hh:mm:ss:hh" or "hh:mm:ss.hh" (hours of any width); NaN if not.
function parseClock(text) {
  const m = /^\s*(\d+):(\d\d):(\d\d)(?:[:.](\d\d))?\s*$/.exec(text);
  if (!m) return NaN;
  return ((Number(m[1]) * 60 + Number(m[2])) * 60 + Number(m[3])) * 100 + Number(m[4] || 0);
}

function bytes(n) {
  return n < 10000 ? plural(n, 'byte', 'bytes') : count(Math.round(n / 1024)) + ' KiB';
}

// The meaning of a parameter's value as the explanations have it, or ''.
function meaning(parameter, value) {
  const table = summary[Summary.Explain][parameter];
  if (!table || !/^0x[0-9a-f]+$/.test(value)) return '';
  const found = table[parseInt(value, 16)];
  return found ? found[Explained.Meaning] : '';
}

// Whether a value of the parameter tells of a failure.
function failing(parameter, value) {
  if (!/^0x[0-9a-f]+$/.test(value)) return false;
  const v = parseInt(value, 16);
  if (parameter === 'Info' || parameter === 'Result') return v > 0xff;
  if (parameter === 'Reason') return v !== 0 && v !== 0x3490 && v !== 0x349f;
  if (parameter === 'Reason_B3') return v !== 0;
  return false;
}

// ---- connections -------------------------------------------------------------------

// The process of a run, or undefined for a run of records without context.
const processOfRun = (k) => summary[Summary.Runs][k][Run.Process];

const plciText = (c) =>
  '0x' + hex((c[Connection.Plci] << 8) + c[Connection.Controller]);

// The connections of the call list: every one but the controllers' own talk.
// Calls are numbered #1 on in that list, and so named everywhere.
const calls = connections.map((c, k) => k).filter((k) => !connections[k][Connection.ControllerLevel]);
const callNumber = new Int32Array(connections.length);
calls.forEach((k, n) => { callNumber[k] = n + 1; });
const callTag = (k) => (callNumber[k] ? '#' + callNumber[k] : '');

// When a connection began: its time of day if the context tells, else its tick count.
const startText = (c) =>
  c[Connection.StartClock] ? timeOfDay(c[Connection.StartClock]) : clock(c[Connection.StartTime]);

function connectionTitle(k) {
  const c = connections[k];
  const process = processOfRun(c[Connection.Run]);
  const run = (summary[Summary.Runs].length > 1 ? ' run ' + (c[Connection.Run] + 1) : '') +
    (process !== undefined ? ' pid ' + process : '');
  if (c[Connection.ControllerLevel]) {
    return 'ApplID ' + c[Connection.ApplId] + ' \u00b7 Controller ' + c[Connection.Controller] + run;
  }
  let title = callTag(k) + run + ' ApplID ' + c[Connection.ApplId];
  title += ' \u00b7 PLCI ' + (c[Connection.Plci] ? plciText(c) : 'none');
  const way = c[Connection.Direction];
  if (way) title += ' \u00b7 ' + way;
  if (c[Connection.Calling] || c[Connection.Called]) {
    title += ' ' + (c[Connection.Calling] || '?') + ' \u2192 ' + (c[Connection.Called] || '?');
  }
  return title + ' \u00b7 ' + startText(c);
}

function cipText(c) {
  const cip = c[Connection.Cip];
  if (cip === null) return '';
  return cip + ' ' + meaning('CIPValue', '0x' + hex(cip));
}

// The columns of the call list: title, width, cell. Run only for several runs.
const CALL_COLUMNS = [
  ['#', '2.5em', (k, c) => String(callNumber[k])],
  ['Run', '2.2em', (k, c) => String(c[Connection.Run] + 1)],
  ['ApplID', '3.3em', (k, c) => String(c[Connection.ApplId])],
  ['PLCI', '3.4em', (k, c) => (c[Connection.Plci] ? plciText(c) : 'none')],
  ['Way', '2.6em', (k, c) => ({ incoming: 'in', outgoing: 'out' })[c[Connection.Direction]] || '?'],
  ['Calling', '7em', (k, c) => c[Connection.Calling]],
  ['Called', '6.5em', (k, c) => c[Connection.Called]],
  ['CIP', '6em', (k, c) => cipText(c)],
  ['Start', hasContext ? '7.8em' : '6.4em', (k, c) => startText(c)],
  ['Duration', '4.8em', (k, c) => span(c[Connection.EndTime] - c[Connection.StartTime])],
  ['Outcome', 'minmax(14em, 1fr)', (k, c) => c[Connection.OutcomeText]],
  ['Problems', '4em', (k, c) => {
    const problems = c[Connection.Errors] + c[Connection.Warnings];
    return problems ? count(problems) : '';
  }],
].filter(([title]) => title !== 'Run' || summary[Summary.Runs].length > 1);
const callTemplate = CALL_COLUMNS.map(([, width]) => width).join(' ');

function drawCallList(show) {
  const list = $('#call-list');
  if (calls.length === 0) {
    list.append(element('p', 'hint', 'No calls: no message names a PLCI.'));
    return null;
  }
  const head = element('div', 'call-head');
  head.style.gridTemplateColumns = callTemplate;
  for (const [title] of CALL_COLUMNS) head.append(element('span', '', title));
  list.append(head);
  const view = new VirtualList(list, {
    rowHeight: 26,
    label: 'calls',
    render: (r) => {
      const k = calls[r];
      const c = connections[k];
      const row = element('div', 'call ' + c[Connection.Outcome]);
      row.style.gridTemplateColumns = callTemplate;
      row.dataset.call = callNumber[k];
      for (const [title, , cell] of CALL_COLUMNS) {
        const text = cell(k, c);
        const node = element('span', title === 'Outcome' ? 'outcome' : '', text);
        node.title = text;
        row.append(node);
      }
      return row;
    },
    open: (r) => show(calls[r]),
  });
  view.root.style.height = Math.min(calls.length * 26 + 4, 352) + 'px';
  view.setCount(calls.length);
  return view;
}

function callsCsv() {
  const quote = (cell) => (/[",\n]/.test(cell) ? '"' + cell.replace(/"/g, '""') + '"' : cell);
  const lines = [['run', 'applid', 'plci', 'direction', 'calling', 'called', 'cip', 'start',
    'duration_s', 'outcome', 'start_line', 'end_line'].join(',')];
  for (const k of calls) {
    const c = connections[k];
    lines.push([c[Connection.Run] + 1, c[Connection.ApplId], c[Connection.Plci] ? plciText(c) : '',
      c[Connection.Direction], c[Connection.Calling], c[Connection.Called],
      c[Connection.Cip] === null ? '' : c[Connection.Cip], clock(c[Connection.StartTime]),
      ((c[Connection.EndTime] - c[Connection.StartTime]) / 100).toFixed(2),
      c[Connection.OutcomeText], c[Connection.FirstLine], c[Connection.LastLine]]
      .map((cell) => quote(String(cell))).join(','));
  }
  return lines.join('\r\n') + '\r\n';
}

function save(name, content, type) {
  const link = element('a');
  link.href = URL.createObjectURL(new Blob([content], { type }));
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 60000);
}

// ---- problems ---------------------------------------------------------------------

const KIND_TITLES = {
  unanswered: 'Indications without their response',
  unconfirmed: 'Requests without their confirmation',
  result: 'Call results other than 0',
  info: 'Confirmations with an Info other than 0',
  disconnect: 'Disconnections that were not a normal clearing',
  cut: 'Messages that end before their parameters',
  unreadable: 'Data blocks the module could not read',
  late: 'Answers that came late',
  unknown: 'Messages the decoder does not know',
  incomplete: 'Records that end before all their lines',
  unparsed: 'Lines that are no part of a record',
};

function lineLink(line, textContent) {
  const link = element('a', '', textContent || 'line ' + count(line));
  link.href = '#line-' + line;
  return link;
}

function drawProblems() {
  const list = $('#problem-list');
  const totals = summary[Summary.ProblemTotals];
  const kinds = Object.keys(KIND_TITLES).filter((kind) => totals[kind]);
  if (kinds.length === 0) {
    list.append(element('p', 'good', 'none'));
    return;
  }
  const byKind = new Map(kinds.map((kind) => [kind, []]));
  for (const p of summary[Summary.Problems]) byKind.get(p[Problem.Kind]).push(p);
  // Errors before warnings.
  kinds.sort((a, b) => Number(totals[b][Totals.Errors] > 0) - Number(totals[a][Totals.Errors] > 0));
  for (const kind of kinds) {
    const errors = totals[kind][Totals.Errors];
    const warnings = totals[kind][Totals.Warnings];
    const details = element('details', 'problems ' + (errors ? 'error' : 'warning'));
    details.dataset.kind = kind;
    details.open = true;
    const parts = [];
    if (errors) parts.push(plural(errors, 'error', 'errors'));
    if (warnings) parts.push(plural(warnings, 'warning', 'warnings'));
    details.append(element('summary', '', KIND_TITLES[kind] + ': ' + parts.join(', ')));
    const items = element('ul');
    for (const p of byKind.get(kind)) {
      const item = element('li', p[Problem.Severity] === 'error' ? 'bad-item' : 'warn-item');
      item.append(lineLink(p[Problem.Line]), ' ',
        element('span', p[Problem.Severity] === 'error' ? 'bad' : 'warn', p[Problem.Severity]),
        ' ' + p[Problem.Text]);
      items.append(item);
    }
    const listed = byKind.get(kind).length;
    if (listed < errors + warnings) {
      items.append(element('li', 'hint', 'and ' + count(errors + warnings - listed) +
        ' more: the full protocol shows them all with \u201cproblems only\u201d'));
    }
    details.append(items);
    list.append(details);
  }
}

// ---- counts and explanations ------------------------------------------------------

function table(head, rows, className) {
  const t = element('table', className);
  const headRow = element('tr');
  for (const h of head) headRow.append(element('th', '', h));
  t.append(element('thead'));
  t.tHead.append(headRow);
  const body = element('tbody');
  for (const cells of rows) {
    const tr = element('tr');
    for (const cell of cells) {
      const td = element('td');
      if (cell instanceof Node) td.append(cell);
      else if (typeof cell === 'number') {
        td.className = 'number';
        td.textContent = count(cell);
      } else td.textContent = cell;
      tr.append(td);
    }
    body.append(tr);
  }
  t.append(body);
  return t;
}

function section(parent, title, content) {
  const div = element('div');
  div.append(element('h3', '', title), content);
  parent.append(div);
}

// With the writers' context a table has a column of processes.
function withProcess(head, rows, process) {
  if (!hasContext) return [head, rows];
  return [[head[0], 'Process', ...head.slice(1)],
    rows.map((cells, k) => [cells[0], process(k) === undefined ? '' : String(process(k)), ...cells.slice(1)])];
}

function drawCounts(filterByName) {
  const parent = $('#count-tables');
  const runs = summary[Summary.Runs];
  const apps = summary[Summary.Applications];
  section(parent, 'Applications', apps.length === 0 ? element('p', 'hint', 'none') : table(
    ...withProcess(['Run', 'ApplID', 'Registered', 'Released', 'maxBDataBlocks', 'Messages'],
      apps.map((a) => [a[Application.Run] + 1, String(a[Application.ApplId]),
        a[Application.Registered] === null ? '\u2013' : lineLink(a[Application.Registered]),
        a[Application.Released] === null ? '\u2013' : lineLink(a[Application.Released]),
        a[Application.MaxBDataBlocks] === null ? '' : a[Application.MaxBDataBlocks],
        a[Application.Messages]]),
      (k) => processOfRun(apps[k][Application.Run]))));
  const names = (counts) => counts.map((n) => {
    const link = element('a', '', n[NameCount.Name]);
    link.href = '#protocol';
    link.addEventListener('click', (event) => {
      event.preventDefault();
      filterByName(n[NameCount.Name]);
    });
    const problems = element('span', n[NameCount.Problems] ? 'bad' : '', count(n[NameCount.Problems]));
    return [link, n[NameCount.Count], problems, lineLink(n[NameCount.First])];
  });
  section(parent, 'Calls', table(['Name', 'Count', 'failed', 'First'],
    names(summary[Summary.CallCounts])));
  section(parent, 'Messages', table(['Name', 'Count', 'with problems', 'First'],
    names(summary[Summary.MessageCounts])));
  section(parent, 'Routine results', table(['Result', 'Count'], [
    ['0x1103 queue full', summary[Summary.QueueFull]],
    ['0x1104 queue empty', summary[Summary.QueueEmpty]]]));
  section(parent, 'Runs', table(...withProcess(['Run', 'From line', 'Time', 'Why a new run'],
    runs.map((r, k) => [k + 1, lineLink(r[Run.FirstLine]),
      r[Run.FirstTime] === null ? '' : r[Run.FirstTimeText] + ' \u2013 ' + r[Run.LastTimeText] +
        ' (' + span(r[Run.LastTime] - r[Run.FirstTime]) + ')',
      r[Run.Why] || 'the start of the protocol']), processOfRun)));
  if (!hasContext) return;
  section(parent, 'Processes and threads', table(['Process', 'Thread', 'Records', 'First'],
    summary[Summary.Threads].map((t) => [String(t[ThreadRecords.Process]),
      String(t[ThreadRecords.Thread]), t[ThreadRecords.Records], lineLink(t[ThreadRecords.FirstLine])])));
  section(parent, 'Call durations', drawDurations());
}

// The calls of each kind with what they took, their slowest linked.
function drawDurations() {
  const durations = summary[Summary.Durations];
  if (durations.length === 0) return element('p', 'hint', 'no call record tells its duration');
  return table(['Name', 'Calls', 'Mean', 'Slowest'], durations.map((d) => {
    const slowest = element('span', 'slowest');
    d[Duration.Slowest].forEach((c, n) => {
      if (n > 0) slowest.append(' \u00b7 ');
      const link = lineLink(c[SlowCall.Line], took(c[SlowCall.TookUs]));
      link.title = 'line ' + count(c[SlowCall.Line]) + ', began ' + c[SlowCall.At];
      slowest.append(link);
    });
    return [d[Duration.Name], d[Duration.Calls], took(Math.round(d[Duration.TotalUs] / d[Duration.Calls])),
      slowest];
  }), 'durations');
}

function drawExplanations() {
  const parent = $('#explanation-tables');
  const titles = [['Result', 'Call results'], ['Info', 'Info'], ['Reason', 'Reason'],
    ['Reason_B3', 'Reason_B3'], ['Reject', 'Reject'], ['CIPValue', 'CIPValue'],
    ['B1protocol', 'B1protocol'], ['B2protocol', 'B2protocol'], ['B3protocol', 'B3protocol']];
  const explain = summary[Summary.Explain];
  for (const [parameter, title] of titles) {
    const values = explain[parameter];
    if (!values) continue;
    const wide = parameter === 'Result' || parameter.startsWith('Info') || parameter.startsWith('Reason');
    const rows = Object.keys(values).map(Number).sort((a, b) => a - b).map((value) => {
      const v = values[value];
      const shown = wide ? '0x' + hex(value, 4).toUpperCase() : '0x' + hex(value);
      const bad = failing(parameter, '0x' + hex(value));
      const text = v[Explained.Meaning] || 'not defined';
      return [element('code', bad ? 'bad' : '', shown),
        element('span', !v[Explained.Meaning] ? 'hint' : bad ? 'bad' : '', text),
        v[Explained.Count], lineLink(v[Explained.First])];
    });
    section(parent, title, table(['Value', 'Meaning', 'Count', 'First'], rows, 'explain'));
  }
}
