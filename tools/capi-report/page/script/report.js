// ---- The page put together: the first screen at once, the rest once indexed -----

const search = new Search(() => searchChanged());
let viewer = null;
let flow = null;
let callList = null;
let selected = -1;
let shown = null;  // the entries the filters let through; null: all

// The processes that wrote the protocol, with the writers' context.
const processes = hasContext
  ? [...new Set(summary[Summary.Threads].map((t) => t[ThreadRecords.Process]))].sort((a, b) => a - b)
  : [];

function facts() {
  const runs = summary[Summary.Runs].length;
  $('#source-facts').textContent = '\u00b7 ' + plural(summary[Summary.Lines], 'line', 'lines') +
    ' \u00b7 ' + plural(summary[Summary.Calls] + summary[Summary.Messages], 'record', 'records') +
    ' \u00b7 ' + plural(calls.length, 'call', 'calls') + (runs > 1 ? ' \u00b7 ' + runs + ' runs' : '') +
    (processes.length ? ' \u00b7 ' + plural(processes.length, 'process', 'processes') : '');
}

function addOptions(select, options) {
  for (const [value, label] of options) {
    const option = document.createElement('option');
    option.value = value;
    option.textContent = label;
    select.append(option);
  }
}

function fillFilters() {
  const runs = summary[Summary.Runs];
  if (runs.length > 1) {
    addOptions($('#filter-run'), runs.map((r, k) => [String(k), 'run ' + (k + 1) + ' from line ' +
      count(r[Run.FirstLine]) + (r[Run.Process] === undefined ? '' : ' (pid ' + r[Run.Process] + ')')]));
  }
  if (hasContext) {
    // The choices of process and thread, after the one of name.
    let after = $('#filter-name').closest('label');
    for (const [title, id] of [['Process', 'filter-process'], ['Thread', 'filter-thread']]) {
      const label = element('label', '', title + ' ');
      const choice = element('select');
      choice.id = id;
      addOptions(choice, [['', 'all']]);
      label.append(choice);
      after.after(label);
      after = label;
    }
    addOptions($('#filter-process'), processes.map((p) => [String(p), String(p)]));
    addOptions($('#filter-thread'), summary[Summary.Threads].map((t) => {
      const [p, id] = [t[ThreadRecords.Process], t[ThreadRecords.Thread]];
      return [p + ' ' + id, id + (processes.length > 1 ? ' (pid ' + p + ')' : '')];
    }));
  }
  const ids = [...new Set(summary[Summary.Applications].map((a) => a[Application.ApplId]))]
    .sort((a, b) => a - b);
  addOptions($('#filter-applid'), ids.map((id) => [String(id), String(id)]));
  connectionChoice('#filter-connection');
  const used = [...summary[Summary.CallCounts], ...summary[Summary.MessageCounts]]
    .map((n) => n[NameCount.Name]).sort();
  addOptions($('#filter-name'), used.map((n) => [n, n]));
  if (summary[Summary.Unparsed] > 0) addOptions($('#filter-name'), [[UNPARSED, UNPARSED]]);
  connectionChoice('#flow-connection');
}

// A choice of connection: a list of them, or, for many, the number of a call
// (#1 to #N, as the call list and the flow name them).
const MOST_LISTED = 1500;
function connectionChoice(id) {
  const select = $(id);
  if (connections.length <= MOST_LISTED) {
    addOptions(select, connections.map((c, k) => [String(k), connectionTitle(k)]));
    return;
  }
  const input = document.createElement('input');
  input.id = select.id;
  input.type = 'number';
  input.min = '1';
  input.max = String(calls.length);
  input.placeholder = 'call #1 to #' + calls.length;
  input.setAttribute('aria-label', 'call number');
  select.replaceWith(input);
}

// The connection chosen in a choice: its index, or -1.
function chosenConnection(id) {
  const choice = $(id);
  if (choice.value === '') return -1;
  const n = Number(choice.value);
  if (choice.tagName === 'SELECT') return n;
  return Number.isInteger(n) && n >= 1 && n <= calls.length ? calls[n - 1] : -1;
}

function chooseConnection(id, k) {
  const choice = $(id);
  choice.value = choice.tagName === 'SELECT' ? String(k) : callNumber[k] ? String(callNumber[k]) : '';
}

function applyFilters() {
  if (!index.ready) return;
  const filters = readFilters(search);
  shown = shownEntries(filters);
  const total = index.count;
  $('#filter-count').textContent = shown === null ? plural(total, 'entry', 'entries')
    : count(shown.length) + ' of ' + plural(total, 'entry', 'entries');
  viewer.show(shown || new Int32Array(0), shown === null);
  if (flow.mode === 'all') flow.build(shown);
  if (selected >= 0) {
    viewer.mark(selected);
    flow.mark(selected);
  }
}

function searchChanged() {
  $('#search-status').textContent = search.status();
  viewer.query = search.query;
  applyFilters();
}

// ---- the chosen record ------------------------------------------------------------

function select(entry, from) {
  if (entry < 0 || entry >= index.count) return;
  selected = entry;
  const hash = '#line-' + index.line[entry];
  if (location.hash !== hash) history.pushState(null, '', hash);
  if (from === 'viewer') {
    viewer.selected = entry;
    viewer.list.refresh();
  } else {
    viewer.mark(entry);
  }
  if (from === 'flow') {
    flow.selected = entry;
    flow.list.refresh();
  } else {
    flow.mark(entry);
  }
  showDetail(entry);
}

// A link to a line: its record beside, marked in the flow and the full protocol.
function showEntryLine(line) {
  if (!index.ready) return;
  select(index.entryOfLine(line), 'link');
}

async function showDetail(entry) {
  const body = $('#detail-body');
  const lines = await recordLines(entry);
  if (entry !== selected) return;
  body.replaceChildren();
  const name = index.isUnparsed(entry) ? 'a line of no record' : index.nameOf(entry);
  const head = element('h3', index.severity(entry) === 'error' ? 'bad' : index.severity(entry) === 'warning' ? 'warn' : '', name);
  body.append(head);
  const list = element('dl');
  const fact = (term, content) => {
    list.append(element('dt', '', term));
    const dd = element('dd');
    dd.append(content);
    list.append(dd);
  };
  fact('Line', lineLink(index.line[entry], count(index.line[entry])));
  if (summary[Summary.Runs].length > 1) fact('Run', String(runOf(entry) + 1));
  if (index.writerOf(entry)) {
    fact('Process', String(index.process[entry]));
    fact('Thread', String(index.thread[entry]));
  }
  // A call record's context: when the call began, what it took.
  const context = index.isCall(entry) && /  \[pid \d+ tid \d+ (\S+ \S+) \+(\d+) us\]$/.exec(lines[0]);
  if (context) {
    fact('Began', context[1]);
    fact('Took', took(Number(context[2])));
  } else if (index.clock && index.clock[entry]) {
    fact('Time of day', timeOfDay(index.clock[entry]));
  }
  if (!index.has(entry, EntryFlag.NoTime)) fact('Time', clock(index.time[entry]));
  const c = index.connection[entry];
  if (c !== 0) {
    const link = element('a', '', connectionTitle(c - 1));
    link.href = '#flow';
    link.addEventListener('click', (event) => {
      event.preventDefault();
      showConnection(c - 1, entry);
    });
    fact('Connection', link);
    const start = connections[c - 1][Connection.StartTime];
    fact('Since its start', span(Math.max(0, index.time[entry] - start)));
    for (let p = entry - 1; p >= connections[c - 1][Connection.FirstEntry]; p--) {
      if (index.connection[p] === c) {
        fact('After the message before', span(Math.max(0, index.time[entry] - index.time[p])) + ' (' + index.nameOf(p) + ')');
        break;
      }
    }
  }
  const answer = index.answer[entry];
  const partner = index.partner[entry];
  if (answer !== 0) {
    const other = entry + answer;
    const span_ = element('span');
    span_.append(lineLink(index.line[other], index.nameOf(other) + ' at line ' + count(index.line[other])),
      ' after ' + span(Math.max(0, index.time[other] - index.time[entry])));
    fact('Answered by', span_);
  } else if (partner !== 0) {
    const other = entry + partner;
    const span_ = element('span');
    span_.append(lineLink(index.line[other], index.nameOf(other) + ' at line ' + count(index.line[other])),
      ' after ' + span(Math.max(0, index.time[entry] - index.time[other])));
    fact('Answers', span_);
  }
  body.append(list);
  const problems = problemsOf.get(entry) || [];
  for (const p of problems) {
    body.append(element('p', p[Problem.Severity] === 'error' ? 'bad' : 'warn',
      p[Problem.Severity] + ': ' + p[Problem.Text]));
  }
  if (problems.length === 0 && index.severity(entry)) {
    body.append(element('p', index.severity(entry) === 'error' ? 'bad' : 'warn',
      'a problem: see the list of problems'));
  }
  const pre = element('pre');
  for (const line of lines) {
    pre.append(line);
    const p = parameterOf(line);
    const m = p ? meaning(p[0], p[1]) : '';
    if (m) pre.append(element('span', 'note' + (failing(p[0], p[1]) ? ' bad' : ''), '  \u2190 ' + m));
    pre.append('\n');
  }
  body.append(pre);
  const copy = element('button', '', 'Copy the record');
  copy.type = 'button';
  copy.addEventListener('click', () => navigator.clipboard.writeText(lines.join('\r\n') + '\r\n'));
  body.append(copy);
}

function showConnection(k, entry) {
  flow.showConnection(k);
  chooseConnection('#flow-connection', k);
  setTab('connection');
  flow.build(null);
  select(entry === undefined ? connections[k][Connection.FirstEntry] : entry, 'call');
  $('#flow').scrollIntoView({ block: 'start' });
  flow.list.root.focus({ preventScroll: true });
}

function setTab(which) {
  $('#tab-all').setAttribute('aria-selected', String(which === 'all'));
  $('#tab-connection').setAttribute('aria-selected', String(which === 'connection'));
}

// ---- start ----------------------------------------------------------------------

// Keeps what scrolls to a section, and the record beside, below the sticky header.
function measureHeader() {
  document.documentElement.style.setProperty('--header', $('#top').offsetHeight + 'px');
}

function start() {
  measureHeader();
  new ResizeObserver(measureHeader).observe($('#top'));
  facts();
  callList = drawCallList((k) => {
    if (!index.ready) return;
    showConnection(k);
  });
  drawProblems();
  drawCounts((name) => {
    $('#filter-name').value = name;
    applyFilters();
    $('#protocol').scrollIntoView({ block: 'start' });
  });
  drawExplanations();
  viewer = new ProtocolViewer(select);
  flow = new FlowView(select);
  fillFilters();
  $('#filter-count').textContent = 'reading the index\u2026';
  index.load((done) => {
    $('#filter-count').textContent = 'reading the index\u2026 ' + Math.round(done * 100) + '%';
  }).then(ready);
}

function ready() {
  document.body.dataset.ready = '1';
  applyFilters();
  for (const id of ['#filter-run', '#filter-applid', '#filter-connection', '#filter-name',
    '#filter-process', '#filter-thread', '#filter-problems']) {
    $(id)?.addEventListener('change', applyFilters);  // the context's only with context
  }
  for (const id of ['#filter-from', '#filter-to']) $(id).addEventListener('change', applyFilters);
  $('#toolbar').addEventListener('submit', (event) => event.preventDefault());
  $('#search').addEventListener('keydown', (event) => {
    if (event.key !== 'Enter') return;
    event.preventDefault();
    const query = $('#search').value.trim();
    if (query.toLowerCase() !== search.query) search.run(query);
    else step(event.shiftKey ? -1 : 1);
  });
  $('#search').addEventListener('search', () => {
    if ($('#search').value === '' && search.query) search.run('');
  });
  $('#search-next').addEventListener('click', () => step(1));
  $('#search-previous').addEventListener('click', () => step(-1));
  $('#tab-all').addEventListener('click', () => {
    flow.showAll();
    setTab('all');
    flow.build(shown);
  });
  $('#tab-connection').addEventListener('click', () => {
    showConnection(Math.max(0, chosenConnection('#flow-connection')));
  });
  $('#flow-connection').addEventListener('change', () => {
    if (chosenConnection('#flow-connection') >= 0) showConnection(chosenConnection('#flow-connection'));
  });
  $('#export-calls').addEventListener('click', () => save('calls.csv', callsCsv(), 'text/csv'));
  $('#export-protocol').addEventListener('click', async () => {
    const entries = shown || Int32Array.from({ length: Math.min(index.count, MOST_SAVED + 1) }, (_, i) => i);
    save('protocol.txt', await shownText(entries), 'text/plain');
  });
  $('#export-connection').addEventListener('click', async () => {
    if (flow.connection < 0) return;
    save('call-' + (flow.connection + 1) + '.txt', await shownText(flow.msgs), 'text/plain');
  });
  window.addEventListener('popstate', followHash);
  window.addEventListener('hashchange', followHash);
  followHash();
}

// Moves to the next or the previous record that the search found.
function step(direction) {
  const hits = search.hits;
  if (hits.length === 0) return;
  let k = lowerBound(hits, selected + (direction > 0 ? 1 : 0));
  if (direction < 0) k -= 1;
  k = (k + hits.length) % hits.length;
  select(hits[k], 'search');
}

function followHash() {
  const m = /^#line-(\d+)$/.exec(location.hash);
  if (!m || !index.ready) return;
  const entry = index.entryOfLine(Number(m[1]));
  if (entry !== selected) select(entry, 'link');
}

document.addEventListener('click', (event) => {
  const link = event.target.closest('a[href^="#line-"]');
  if (!link || !index.ready) return;
  event.preventDefault();
  showEntryLine(Number(link.getAttribute('href').slice(6)));
});

start();
