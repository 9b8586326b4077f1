// The call list: one row per call, sortable by every column, filtered by the
// toolbar's filters. Every column is as wide as its longest text, so that no
// identifier is ever cut; the list scrolls sideways where they do not fit.
import { Connection } from 'page-layout';
import { count, plural } from '../common.js';
import {
  calls, callNumber, connections, hasContext, processOfRun, runs, textOf,
} from '../data.js';
import {
  cipText, durationMs, durationSeconds, durationText, plciText, startText,
} from '../connections.js';
import { showConnection } from '../actions.js';
import { element, save } from '../dom.js';
import { csvText } from '../csv.js';
import { fileOf, lineNumber, severalFiles } from '../lines.js';
import { state, watch } from '../state.js';
import { VirtualList } from '../vlist.js';

const ROW_HEIGHT = 26;
const TALL_ROW_HEIGHT = 40;  // an outcome on two lines
const MIN_OUTCOME = 200;  // px: narrower, the list scrolls sideways instead
const text = (value) => (value === undefined || value === null ? '' : String(value));
const WAYS = { incoming: 'in', outgoing: 'out' };

// The columns: title, cell text, sort key, and a cheap size for finding the
// longest texts among many calls. Run only for several runs, Process only with
// the writers' context.
const COLUMNS = [
  { title: '#', cell: (k) => String(callNumber(k)), key: (k) => callNumber(k) },
  { title: 'Run', cell: (k, c) => String(c[Connection.Run] + 1), key: (k, c) => c[Connection.Run], when: runs.length > 1 },
  { title: 'Process', cell: (k, c) => text(processOfRun(c[Connection.Run])),
    key: (k, c) => processOfRun(c[Connection.Run]) || 0, when: hasContext },
  { title: 'ApplID', cell: (k, c) => String(c[Connection.ApplId]), key: (k, c) => c[Connection.ApplId] },
  { title: 'PLCI', cell: (k, c) => (c[Connection.Plci] ? plciText(c) : 'none'),
    key: (k, c) => (c[Connection.Plci] << 8) + c[Connection.Controller] },
  { title: 'Way', cell: (k, c) => WAYS[textOf(c, Connection.Direction)] || '?',
    key: (k, c) => textOf(c, Connection.Direction) },
  { title: 'Calling', cell: (k, c) => c[Connection.Calling], key: (k, c) => c[Connection.Calling],
    size: (c) => c[Connection.Calling].length },
  { title: 'Called', cell: (k, c) => c[Connection.Called], key: (k, c) => c[Connection.Called],
    size: (c) => c[Connection.Called].length },
  { title: 'CIP', cell: (k, c) => cipText(c), key: (k, c) => c[Connection.Cip] ?? -1,
    size: (c) => c[Connection.Cip] ?? -1 },
  { title: 'Start', cell: (k, c) => startText(c), key: (k) => k },
  { title: 'Duration', cell: (k, c) => durationText(c), key: (k, c) => durationMs(c), size: (c) => durationMs(c) },
  { title: 'Problems', cell: (k, c) => {
    const problems = c[Connection.Errors] + c[Connection.Warnings];
    return problems ? count(problems) : '';
  }, key: (k, c) => c[Connection.Errors] + c[Connection.Warnings] },
  { title: 'Outcome', cell: (k, c) => textOf(c, Connection.OutcomeText),
    key: (k, c) => textOf(c, Connection.OutcomeText), size: (c) => textOf(c, Connection.OutcomeText).length,
    className: 'outcome' },
  // What a fax call's last NCPI told: rate, pages, the remote station.
  { title: 'Fax', cell: (k, c) => c[Connection.Fax], key: (k, c) => c[Connection.Fax],
    size: (c) => c[Connection.Fax].length, when: calls.some((k) => connections[k][Connection.Fax]) },
].filter((column) => column.when !== false);

// The call list as CSV, its times in the page's one form; of several files each
// line with its file.
export function callsCsv() {
  const place = (line) => (severalFiles ? [fileOf(line), lineNumber(line)] : [line]);
  const rows = calls.map((k) => {
    const c = connections[k];
    return [c[Connection.Run] + 1, c[Connection.ApplId], c[Connection.Plci] ? plciText(c) : '',
      textOf(c, Connection.Direction), c[Connection.Calling], c[Connection.Called],
      c[Connection.Cip] === null ? '' : c[Connection.Cip], startText(c), durationSeconds(c),
      textOf(c, Connection.OutcomeText), ...place(c[Connection.FirstLine]), ...place(c[Connection.LastLine])];
  });
  const lines = severalFiles ? ['start_file', 'start_line', 'end_file', 'end_line'] : ['start_line', 'end_line'];
  return csvText(['run', 'applid', 'plci', 'direction', 'calling', 'called', 'cip', 'start',
    'duration_s', 'outcome', ...lines], rows);
}

// The calls whose texts are likely the longest of each column: the first and the
// last, and those of the largest size.
function candidates() {
  const picked = new Set([...calls.slice(0, 200), ...calls.slice(-50)]);
  for (const column of COLUMNS) {
    if (!column.size) continue;
    const best = [];  // [size, k], the 8 largest
    for (const k of calls) {
      const size = column.size(connections[k]);
      if (best.length === 8 && size <= best[7][0]) continue;
      best.push([size, k]);
      best.sort((a, b) => b[0] - a[0]);
      if (best.length > 8) best.pop();
    }
    for (const [, k] of best) picked.add(k);
  }
  return [...picked];
}

// Each column's width in px: its longest text as the rows' fonts draw it
// (fonts: the head's, then each column's cell's).
function widths(headFont, fonts) {
  const context = document.createElement('canvas').getContext('2d');
  const measure = (value, font) => {
    context.font = font;
    return context.measureText(value).width;
  };
  const sample = candidates();
  return COLUMNS.map((column, n) => {
    let widest = measure(column.title, headFont) + 14;  // room for the sort mark
    for (const k of sample) widest = Math.max(widest, measure(column.cell(k, connections[k]), fonts[n]));
    return Math.ceil(widest) + 4;
  });
}

class CallList {
  constructor(section) {
    this.order = calls.slice();  // the calls in the order of the sort
    this.rows = this.order;  // those of them the filters let through
    this.sort = { column: 0, descending: false };
    const head = element('div', 'call-head');
    head.setAttribute('role', 'row');
    this.heads = COLUMNS.map((column, n) => {
      const button = element('button', '', column.title);
      button.type = 'button';
      button.setAttribute('role', 'columnheader');
      button.title = 'sort by ' + column.title;
      button.addEventListener('click', () => this.sortBy(n));
      head.append(button);
      return button;
    });
    this.count = element('span', 'hint');
    this.count.id = 'call-count';
    const wide = element('div', 'call-scroll');
    section.querySelector('#call-list').append(wide);
    wide.append(head);
    this.list = new VirtualList(wide, {
      rowHeight: ROW_HEIGHT,
      label: 'calls',
      render: (r) => this.row(r),
      open: (r) => showConnection(this.rows[r]),
    });
    section.querySelector('.hint').append(' ', this.count);
    // Sizes from the fonts of the page: a row drawn once, out of sight.
    const probe = this.row(0);
    probe.style.visibility = 'hidden';
    this.list.space.append(probe);
    const px = widths(getComputedStyle(this.heads[0]).font,
      [...probe.children].map((cell) => getComputedStyle(cell).font));
    probe.remove();
    // Where the columns are wider than the list, the outcome, the longest text, takes
    // the room that is left and two lines, rather than running out of sight.
    const gaps = 8 * (px.length - 1) + 16;
    const outcome = COLUMNS.findIndex((column) => column.className === 'outcome');
    const room = wide.clientWidth - gaps - px.reduce((a, b) => a + b, 0) + px[outcome];
    if (px[outcome] > room && 2 * room >= px[outcome] && room >= MIN_OUTCOME) {
      px[outcome] = room;
      this.list.rowHeight = TALL_ROW_HEIGHT;
      wide.classList.add('two-lines');
    }
    this.template = px.map((w) => w + 'px').join(' ');
    const total = px.reduce((a, b) => a + b, 0) + gaps;
    head.style.gridTemplateColumns = this.template;
    for (const node of [head, this.list.root]) node.style.width = 'max(100%, ' + total + 'px)';
    this.list.root.style.height = Math.min(calls.length * this.list.rowHeight + 4, 352) + 'px';
    this.showSort();
    this.filter();
  }

  row(r) {
    const k = this.rows[r];
    if (k === undefined) return element('div', 'call');
    const c = connections[k];
    const row = element('div', 'call ' + textOf(c, Connection.Outcome));
    row.style.gridTemplateColumns = this.template;
    row.dataset.call = callNumber(k);
    for (const column of COLUMNS) {
      const value = column.cell(k, c);
      row.append(element('span', column.className || '', value));
    }
    return row;
  }

  sortBy(n) {
    this.sort = { column: n, descending: this.sort.column === n && !this.sort.descending };
    const key = COLUMNS[n].key;
    const keys = new Map(calls.map((k) => [k, key(k, connections[k])]));
    const sign = this.sort.descending ? -1 : 1;
    this.order = calls.slice().sort((a, b) => {
      const x = keys.get(a);
      const y = keys.get(b);
      return sign * (x < y ? -1 : x > y ? 1 : 0) || a - b;
    });
    this.showSort();
    this.filter();
  }

  showSort() {
    this.heads.forEach((head, n) => {
      const sorted = n === this.sort.column;
      head.setAttribute('aria-sort', sorted ? (this.sort.descending ? 'descending' : 'ascending') : 'none');
      head.dataset.mark = sorted ? (this.sort.descending ? '\u25bc' : '\u25b2') : '';
    });
  }

  // The sorted calls that the filters let through.
  filter() {
    const shown = state.shownCalls;
    if (shown === null) {
      this.rows = this.order;
    } else {
      const keep = new Uint8Array(connections.length);
      for (const k of shown) keep[k] = 1;
      this.rows = this.order.filter((k) => keep[k]);
    }
    this.count.textContent = shown === null ? plural(calls.length, 'call', 'calls')
      : count(this.rows.length) + ' of ' + plural(calls.length, 'call', 'calls');
    this.list.setCount(this.rows.length);
  }
}

let list = null;

function draw(section) {
  const hint = element('p', 'hint', 'One row per connection; a click on a column\u2019s title sorts by it, ' +
    'the filters above choose the calls shown. A click or Enter shows its flow. ');
  const exportButton = element('button', '', 'Save as CSV');
  exportButton.type = 'button';
  exportButton.id = 'export-calls';
  exportButton.addEventListener('click', () => save('calls.csv', callsCsv(), 'text/csv'));
  hint.append(exportButton);
  const parent = element('div');
  parent.id = 'call-list';
  section.append(hint, parent);
  if (calls.length === 0) {
    parent.append(element('p', 'hint', 'No calls: no message names a PLCI.'));
    return;
  }
  list = new CallList(section);
}

export default {
  id: 'calls',
  title: 'Calls',
  wide: true,
  draw,
  ready() {
    watch((patch) => {
      if ('shownCalls' in patch && list) list.filter();
    });
  },
  get view() { return list; },
};
