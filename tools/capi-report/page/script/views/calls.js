// The call list: one row per connection, in the order they began.
import { Connection } from 'page-layout';
import { clock, count, span } from '../common.js';
import { calls, callNumber, connections, hasContext, runs } from '../data.js';
import { cipText, plciText, startText } from '../connections.js';
import { showConnection } from '../actions.js';
import { element, save } from '../dom.js';
import { csvText } from '../csv.js';
import { VirtualList } from '../vlist.js';

// The columns: title, width, cell. Run only for several runs.
const COLUMNS = [
  ['#', '2.5em', (k) => String(callNumber(k))],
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
].filter(([title]) => title !== 'Run' || runs.length > 1);
const template = COLUMNS.map(([, width]) => width).join(' ');

// The call list as CSV.
export function callsCsv() {
  const rows = calls.map((k) => {
    const c = connections[k];
    return [c[Connection.Run] + 1, c[Connection.ApplId], c[Connection.Plci] ? plciText(c) : '',
      c[Connection.Direction], c[Connection.Calling], c[Connection.Called],
      c[Connection.Cip] === null ? '' : c[Connection.Cip], clock(c[Connection.StartTime]),
      ((c[Connection.EndTime] - c[Connection.StartTime]) / 100).toFixed(2),
      c[Connection.OutcomeText], c[Connection.FirstLine], c[Connection.LastLine]];
  });
  return csvText(['run', 'applid', 'plci', 'direction', 'calling', 'called', 'cip', 'start',
    'duration_s', 'outcome', 'start_line', 'end_line'], rows);
}

function draw(section) {
  const hint = element('p', 'hint', 'One row per connection, in the order they began. A click or Enter shows its flow. ');
  const exportButton = element('button', '', 'Save as CSV');
  exportButton.type = 'button';
  exportButton.id = 'export-calls';
  exportButton.addEventListener('click', () => save('calls.csv', callsCsv(), 'text/csv'));
  hint.append(exportButton);
  const list = element('div');
  list.id = 'call-list';
  section.append(hint, list);
  if (calls.length === 0) {
    list.append(element('p', 'hint', 'No calls: no message names a PLCI.'));
    return;
  }
  const head = element('div', 'call-head');
  head.style.gridTemplateColumns = template;
  for (const [title] of COLUMNS) head.append(element('span', '', title));
  list.append(head);
  const view = new VirtualList(list, {
    rowHeight: 26,
    label: 'calls',
    render: (r) => {
      const k = calls[r];
      const c = connections[k];
      const row = element('div', 'call ' + c[Connection.Outcome]);
      row.style.gridTemplateColumns = template;
      row.dataset.call = callNumber(k);
      for (const [title, , cell] of COLUMNS) {
        const text = cell(k, c);
        const node = element('span', title === 'Outcome' ? 'outcome' : '', text);
        node.title = text;
        row.append(node);
      }
      return row;
    },
    open: (r) => showConnection(calls[r]),
  });
  view.root.style.height = Math.min(calls.length * 26 + 4, 352) + 'px';
  view.setCount(calls.length);
}

export default { id: 'calls', title: 'Calls', draw };
