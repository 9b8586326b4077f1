// The toolbar: the search and the filters of the flow and the full protocol.
import { Application, NameCount, Run, Summary, ThreadRecords } from 'page-layout';
import { count, parseClock, parseTimeOfDay, plural } from './common.js';
import {
  UNPARSED, callNumber, calls, connections, hasContext, index, names, processOfRun, processes, runs,
  summary,
} from './data.js';
import { connectionTitle } from './connections.js';
import { step } from './actions.js';
import { $, element } from './dom.js';
import { shownCalls, shownEntries } from './filter.js';
import { fileOf, lineText, severalFiles } from './lines.js';
import { runSearch } from './search.js';
import { change, state, watch } from './state.js';

function addOptions(select, options) {
  for (const [value, label] of options) {
    const option = document.createElement('option');
    option.value = value;
    option.textContent = label;
    select.append(option);
  }
}

// A choice among many: a list of them, or, for more than MOST_LISTED, a field
// for the number of one (#1 to #n).
const MOST_LISTED = 1500;
function numberInstead(select, n, what) {
  const input = document.createElement('input');
  input.id = select.id;
  input.type = 'number';
  input.min = '1';
  input.max = String(n);
  input.placeholder = what + ' #1 to #' + n;
  input.style.width = (input.placeholder.length + 4) + 'ch';
  input.setAttribute('aria-label', what + ' number');
  select.replaceWith(input);
}

// A choice of connection, or, for many, the number of a call (as the call list
// and the flow name them).
export function connectionChoice(select) {
  if (connections.length <= MOST_LISTED) {
    addOptions(select, connections.map((c, k) => [String(k), connectionTitle(k)]));
  } else {
    numberInstead(select, calls.length, 'call');
  }
}

// The run chosen: its index, or -1.
function chosenRun() {
  const choice = $('#filter-run');
  if (choice.value === '') return -1;
  const n = Number(choice.value);
  if (choice.tagName === 'SELECT') return n;
  return Number.isInteger(n) && n >= 1 && n <= runs.length ? n - 1 : -1;
}

// The connection chosen in a choice: its index, or -1.
export function chosenConnection(id) {
  const choice = $(id);
  if (choice.value === '') return -1;
  const n = Number(choice.value);
  if (choice.tagName === 'SELECT') return n;
  return Number.isInteger(n) && n >= 1 && n <= calls.length ? calls[n - 1] : -1;
}

export function chooseConnection(id, k) {
  const choice = $(id);
  choice.value = choice.tagName === 'SELECT' ? String(k) : callNumber(k) ? String(callNumber(k)) : '';
}

function fillFilters() {
  if (runs.length > MOST_LISTED) {
    numberInstead($('#filter-run'), runs.length, 'run');
  } else if (runs.length > 1) {
    addOptions($('#filter-run'), runs.map((r, k) => [String(k), 'run ' + (k + 1) + ' from ' +
      lineText(r[Run.FirstLine]) + (r[Run.Process] === undefined ? '' : ' (pid ' + r[Run.Process] + ')')]));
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
  connectionChoice($('#filter-connection'));
  const used = [...summary[Summary.CallCounts], ...summary[Summary.MessageCounts]]
    .map((n) => n[NameCount.Name]).sort();
  addOptions($('#filter-name'), used.map((n) => [n, n]));
  if (summary[Summary.Unparsed] > 0) addOptions($('#filter-name'), [[UNPARSED, UNPARSED]]);
}

// A time typed in From or To, in the page's one form of time: times of day with
// the writers' context, tick counts without. -1 for none, NaN for one not read.
const TIME_FORM = hasContext ? 'hh:mm:ss.mmm' : 'hh:mm:ss:hh';
function typedTime(id, end) {
  const typed = $(id).value.trim();
  if (typed === '') return -1;
  return hasContext ? parseTimeOfDay(typed, end) : parseClock(typed);
}

// The filters of the toolbar, as one test of an entry; null while a time cannot
// be read (the toolbar says so).
function readFilters() {
  const value = (id) => $(id)?.value ?? '';  // the context's choices only with context
  const run = chosenRun();
  const from = typedTime('#filter-from', false);
  const to = typedTime('#filter-to', true);
  for (const [id, time] of [['#filter-from', from], ['#filter-to', to]]) {
    $(id).setAttribute('aria-invalid', String(Number.isNaN(time)));
  }
  if (Number.isNaN(from) || Number.isNaN(to)) return null;
  const applId = value('#filter-applid');
  const name = value('#filter-name');
  const process = value('#filter-process');
  const thread = value('#filter-thread');
  const connection = chosenConnection('#filter-connection');
  const filters = {
    byClock: hasContext,
    run,
    from,
    to,
    applId: applId === '' ? -1 : Number(applId),
    connection: connection < 0 ? -1 : connection + 1,
    name: name === '' ? -1 : name === UNPARSED ? 0 : names.indexOf(name),
    process: process === '' ? -1 : Number(process),
    // "pid tid"
    thread: thread === '' ? null : thread.split(' ').map(Number),
    problems: $('#filter-problems').checked,
    hits: state.query ? state.hits : null,
  };
  filters.none = filters.run < 0 && filters.from < 0 && filters.to < 0 && filters.applId < 0 &&
    filters.connection < 0 && filters.name < 0 && !filters.problems && filters.hits === null &&
    filters.process < 0 && filters.thread === null;
  return filters;
}

// The connections that hold a record the search found.
function hitConnections(hits) {
  const marked = new Uint8Array(connections.length);
  for (const i of hits) if (index.connection[i]) marked[index.connection[i] - 1] = 1;
  return marked;
}

export function applyFilters() {
  if (!index.ready) return;
  const filters = readFilters();
  if (filters === null) {
    $('#filter-count').textContent = 'From and to take a time as ' + TIME_FORM + ', as the page shows them';
    $('#filter-count').classList.add('bad');
    return;
  }
  $('#filter-count').classList.remove('bad');
  const shown = shownEntries(filters, index, runs);
  const total = index.count;
  $('#filter-count').textContent = shown === null ? plural(total, 'entry', 'entries')
    : count(shown.length) + ' of ' + plural(total, 'entry', 'entries');
  const callsShown = filters.none ? null
    : shownCalls(filters, calls, connections, processOfRun, filters.hits ? hitConnections(filters.hits) : null);
  change({ shown, shownCalls: callsShown });
}

// The full protocol of the records of one name (a link of the counts).
export function filterByName(name) {
  $('#filter-name').value = name;
  applyFilters();
  $('#protocol').scrollIntoView({ block: 'start' });
}

function searchStatus() {
  if (!state.query) return '';
  const found = plural(state.hits.length, 'record', 'records');
  if (!state.searched) return found + ' so far, ' + Math.round(100 * state.searchProgress) + '% searched';
  return severalFiles && state.hits.length ? found + ': ' + hitsByFile(state.hits) : found;
}

// Of several files, how many of the hits each holds: "3 in capi2032.1.prt, 9 in capi2032.prt".
function hitsByFile(hits) {
  const counts = new Map();
  for (const entry of hits) {
    const file = fileOf(index.line[entry]);
    counts.set(file, (counts.get(file) || 0) + 1);
  }
  return [...counts].map(([file, n]) => count(n) + ' in ' + file).join(', ');
}

export function drawToolbar() {
  fillFilters();
  for (const id of ['#filter-from', '#filter-to']) $(id).placeholder = TIME_FORM;
  $('#filter-count').textContent = 'reading the index\u2026';
}

// Once the index is read: the filters and the search work.
export function toolbarReady() {
  watch((patch) => {
    if (!('hits' in patch) && !('query' in patch)) return;
    $('#search-status').textContent = searchStatus();
    applyFilters();
  });
  applyFilters();
  for (const id of ['#filter-run', '#filter-applid', '#filter-connection', '#filter-name',
    '#filter-process', '#filter-thread', '#filter-problems', '#filter-from', '#filter-to']) {
    $(id)?.addEventListener('change', applyFilters);  // the context's only with context
  }
  $('#toolbar').addEventListener('submit', (event) => event.preventDefault());
  $('#search').addEventListener('keydown', (event) => {
    if (event.key !== 'Enter') return;
    event.preventDefault();
    const query = $('#search').value.trim();
    if (query.toLowerCase() !== state.query) runSearch(query, { go: true });
    else step(event.shiftKey ? -1 : 1);
  });
  $('#search').addEventListener('search', () => {
    if ($('#search').value === '' && state.query) runSearch('');
  });
  $('#search-next').addEventListener('click', () => step(1));
  $('#search-previous').addEventListener('click', () => step(-1));
}
