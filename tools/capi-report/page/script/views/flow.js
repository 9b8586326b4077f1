// The flow: every connection in one ladder, or one connection on its own.
//
// A lane for each application and one for CAPI; a REQ or RESP is an arrow to
// CAPI, a CONF or IND one back. Runs of DATA_B3 messages of one connection fold
// into one row; an open fold shows each REQ and IND with its answer beside it.
import { Application, Connection, EntryFlag, Fold, Problem, Summary } from 'page-layout';
import { bytes, clock, count, lowerBound, plural, span } from '../common.js';
import {
  callTag, connections, index, nameKinds, problemsOf, processOfRun, runOf, summary, text, timeText,
} from '../data.js';
import { connectionFacts } from '../connections.js';
import { select, showAllConnections, showConnection } from '../actions.js';
import { $, element, save } from '../dom.js';
import { onReadouts } from '../readouts.js';
import { briefOf, recordsText } from '../record_text.js';
import { state, watch } from '../state.js';
import { chosenConnection, chooseConnection, connectionChoice } from '../toolbar.js';
import { VirtualList } from '../vlist.js';

const SILENCE = 200;  // hundredths: a pause this long between messages is marked
// The kinds of problems of a request or an indication that got no answer.
const UNANSWERED = new Set(['unanswered', 'unconfirmed']);

// A lane's key: the process (0 for none) and the ApplID.
const laneKey = (process, applId) => process * 65536 + applId;

class FlowView {
  constructor(section) {
    const tabs = element('div', 'tabs');
    tabs.setAttribute('role', 'tablist');
    const tab = (id, title) => {
      const button = element('button', '', title);
      Object.assign(button, { type: 'button', id });
      button.setAttribute('role', 'tab');
      tabs.append(button);
      return button;
    };
    const all = tab('tab-all', 'All connections');
    const one = tab('tab-connection', 'One connection');
    const choice = element('select');
    choice.id = 'flow-connection';
    choice.setAttribute('aria-label', 'connection');
    const exportButton = element('button', '', 'Save this call as text');
    Object.assign(exportButton, { type: 'button', id: 'export-connection' });
    tabs.append(choice, exportButton);
    const lanes = element('div', 'lanes');
    lanes.id = 'flow-lanes';
    const list = element('div', 'ladder');
    list.id = 'flow-list';
    const facts = element('p', 'hint');
    facts.id = 'flow-facts';
    section.append(tabs, lanes, list, facts);
    connectionChoice(choice);

    all.addEventListener('click', () => showAllConnections());
    one.addEventListener('click', () => showConnection(Math.max(0, chosenConnection('#flow-connection'))));
    $('#flow-connection').addEventListener('change', () => {
      if (chosenConnection('#flow-connection') >= 0) showConnection(chosenConnection('#flow-connection'));
    });
    exportButton.addEventListener('click', async () => {
      if (state.flowConnection < 0) return;
      save('call-' + (state.flowConnection + 1) + '.txt', await recordsText(this.msgs), 'text/plain');
    });

    this.openFolds = new Set();  // the first entry of each open fold
    this.msgs = new Int32Array(0);  // the messages shown, entries in order
    this.rows = [];  // >= 0: position in msgs; < 0: -1 - index into specials
    this.specials = [];
    this.apps = [];
    this.list = new VirtualList(list, {
      rowHeight: 44,  // the label and two lines of detail
      label: 'message flow',
      render: (r) => this.row(r),
      open: (r) => this.activate(r),
    });
    text.onLoaded(() => this.list.refresh());
    onReadouts(() => this.list.refresh());
  }

  get oneConnection() { return state.flowMode === 'connection' && state.flowConnection >= 0; }

  changed(patch) {
    if ('flowMode' in patch || 'flowConnection' in patch) {
      const one = state.flowMode === 'connection';
      $('#tab-all').setAttribute('aria-selected', String(!one));
      $('#tab-connection').setAttribute('aria-selected', String(one));
      if (one) chooseConnection('#flow-connection', state.flowConnection);
      this.build();
      if (one) this.list.root.focus({ preventScroll: true });
    } else if ('shown' in patch && !this.oneConnection) {
      this.build();
    }
    if ('selected' in patch || 'shown' in patch) {
      if (state.from === 'flow') this.list.refresh();
      else this.mark(state.selected);
    }
  }

  // The messages that the filters let through, or those of one connection.
  build() {
    const all = !this.oneConnection && !state.shown;
    if (all && this.allMessages) {
      // Every message, as laid out before: the most common view, kept.
      Object.assign(this, this.allMessages);
      this.lanes();
      this.lay();
      return;
    }
    let msgs;
    let n = 0;
    if (this.oneConnection) {
      const c = connections[state.flowConnection];
      const first = c[Connection.FirstEntry];
      const last = c[Connection.LastEntry];
      msgs = new Int32Array(last - first + 1);
      for (let i = first; i <= last; i++) if (index.connection[i] === state.flowConnection + 1) msgs[n++] = i;
    } else if (state.shown) {
      msgs = new Int32Array(state.shown.length);
      for (const i of state.shown) if (index.isMessage(i)) msgs[n++] = i;
    } else {
      msgs = new Int32Array(index.count);
      const name = index.name;
      for (let i = 0; i < index.count; i++) if (nameKinds[name[i]] >= 2) msgs[n++] = i;
    }
    this.msgs = msgs.subarray(0, n);
    this.lanes();
    this.findFolds();
    if (all) {
      const { msgs: kept, foldOf, nextInFold, folds } = this;
      this.allMessages = { msgs: kept, foldOf, nextInFold, folds };
    }
    this.lay();
  }

  lanes() {
    // A lane for each application that sent or got a message (each is one of the
    // summary's applications), or for the connection's own; with the writers'
    // context, an application is an ApplID of a process.
    const apps = new Map();
    const add = (run, applId) => {
      const process = processOfRun(run);
      apps.set(laneKey(process || 0, applId), [process, applId]);
    };
    if (this.oneConnection) {
      const c = connections[state.flowConnection];
      add(c[Connection.Run], c[Connection.ApplId]);
    } else {
      for (const a of summary[Summary.Applications]) add(a[Application.Run], a[Application.ApplId]);
    }
    this.apps = [...apps.entries()].sort((a, b) => a[1][1] - b[1][1] || (a[1][0] || 0) - (b[1][0] || 0));
    this.laneOf = new Map(this.apps.map(([key], k) => [key, k]));
  }

  // The folds: each connection's runs of DATA_B3 messages, a run ended only by
  // another message of the same connection, so that transfers at the same time
  // fold each on its own; a call in a connection's flow, one that CAPI refused in
  // its transfer (queue full), stands in its fold. foldOf[k]: the fold of msgs[k],
  // or -1; a fold's members are linked by nextInFold from its first.
  findFolds() {
    const msgs = this.msgs;
    const { connection, name } = index;
    this.foldOf = new Int32Array(msgs.length).fill(-1);
    this.nextInFold = new Int32Array(msgs.length).fill(-1);
    this.folds = [];  // [first k, last DATA_B3 k, members, DATA_B3 members, last member k]
    // The fold each connection is in, growing, + 1; 0 for none.
    const open = new Int32Array(connections.length + 1);
    const join = (f, k) => {
      this.nextInFold[this.folds[f][4]] = k;
      this.folds[f][4] = k;
      this.foldOf[k] = f;
      this.folds[f][2] += 1;
    };
    for (let k = 0; k < msgs.length; k++) {
      const c = connection[msgs[k]];
      const kind = nameKinds[name[msgs[k]]];
      let f = open[c] - 1;
      if (kind === 1 && f >= 0) {
        join(f, k);
        continue;
      }
      if (kind !== 3) {
        open[c] = 0;
        continue;
      }
      if (f < 0 || c === 0) {
        f = this.folds.length;
        this.folds.push([k, k, 1, 1, k]);
        this.foldOf[k] = f;
        if (c !== 0) open[c] = f + 1;
      } else {
        join(f, k);
        this.folds[f][3] += 1;
      }
      this.folds[f][1] = k;
    }
  }

  // Rows: messages, folds of DATA_B3 runs and marks of silence.
  lay() {
    const msgs = this.msgs;
    let rows = new Int32Array(2 * msgs.length + 1);
    let n = 0;
    const specials = [];
    const special = (s) => {
      specials.push(s);
      rows[n++] = -specials.length;
    };
    const { time, partner } = index;
    for (let k = 0; k < msgs.length; k++) {
      const f = this.foldOf[k];
      const fold = f >= 0 && this.folds[f][2] > 1 ? this.folds[f] : null;
      if (fold && fold[0] !== k) continue;  // shown in its fold
      const entry = msgs[k];
      if (k > 0 && time[entry] >= time[msgs[k - 1]] + SILENCE && runOf(entry) === runOf(msgs[k - 1])) {
        special({ silence: time[entry] - time[msgs[k - 1]] });
      }
      if (!fold) {
        rows[n++] = k;
        continue;
      }
      const isOpen = this.openFolds.has(entry);
      special({ fold: true, from: k, to: fold[1], count: fold[3], open: isOpen });
      if (!isOpen) continue;
      if (n + fold[2] > rows.length) {
        const grown = new Int32Array(2 * rows.length + fold[2]);
        grown.set(rows);
        rows = grown;
      }
      for (let m = k; m >= 0; m = this.nextInFold[m]) {
        // An answer stands beside its request when both are in the fold.
        if (partner[msgs[m]] !== 0 && msgs[m] + partner[msgs[m]] >= entry) continue;
        rows[n++] = m;
      }
    }
    this.rows = rows.subarray(0, n);
    this.specials = specials;
    this.drawLanes();
    this.list.setCount(n);
    let facts = plural(msgs.length, 'message', 'messages');
    if (this.oneConnection) facts += ' \u00b7 ' + connectionFacts(state.flowConnection);
    $('#flow-facts').textContent = facts;
  }

  drawLanes() {
    const lanes = $('#flow-lanes');
    lanes.replaceChildren(element('span', '', ''));
    for (const [, [process, applId]] of this.apps) {
      const of = process === undefined ? '' : ' \u00b7 pid ' + process;
      lanes.append(element('span', 'app', 'Application ' + applId + of));
    }
    lanes.append(element('span', 'capi', 'CAPI'));
    const template = '9em repeat(' + (this.apps.length + 1) + ', minmax(0, 1fr))';
    lanes.style.gridTemplateColumns = template;
    this.template = template;
  }

  place(row, entry) {
    const process = index.process ? index.process[entry] : 0;
    const lane = this.laneOf.get(laneKey(process, index.applId[entry])) || 0;
    const lanes = this.apps.length + 1;
    row.style.gridTemplateColumns = this.template;
    const arrow = row.querySelector('.arrow');
    arrow.style.gridColumn = (lane + 2) + ' / ' + (lanes + 2);
    arrow.style.margin = '0 calc(50% / ' + (lanes - lane) + ')';
  }

  // The time of day when the context tells it, else the tick count.
  timeCell(entry, previousEntry) {
    const cell = element('span', 'time', timeText(entry));
    if (index.clock && index.clock[entry]) cell.title = 'since system start ' + clock(index.time[entry]);
    const notes = [];
    const gap = previousEntry >= 0 ? index.time[entry] - index.time[previousEntry] : 0;
    if (gap > 0) notes.push('+' + span(gap));
    if (this.oneConnection) {
      notes.push('t ' + span(Math.max(0, index.time[entry] - connections[state.flowConnection][Connection.StartTime])));
    }
    if (notes.length) cell.append(element('small', '', notes.join(' \u00b7 ')));
    return cell;
  }

  row(r) {
    const value = this.rows[r];
    if (value < 0) return this.specialRow(this.specials[-1 - value]);
    const entry = this.msgs[value];
    // A request whose answer beside it failed is marked as the answer is.
    const answer = index.answer[entry] !== 0 ? entry + index.answer[entry] : -1;
    const severity = index.severity(entry) || (answer >= 0 && index.isData(entry) ? index.severity(answer) : '');
    // A call in a connection's flow is one that CAPI refused: towards CAPI.
    const refused = index.isCall(entry);
    const row = element('div', 'step ' + (index.towardsCapi(entry) || refused ? 'to-capi' : 'to-app') +
      (refused ? ' refused' : '') + (severity ? ' ' + severity : '') +
      (entry === state.selected ? ' selected' : ''));
    row.dataset.entry = entry;
    row.append(this.timeCell(entry, value > 0 ? this.msgs[value - 1] : -1));
    const arrow = element('span', 'arrow');
    const label = element('span', 'label', index.nameOf(entry));
    if (!this.oneConnection && index.connection[entry] !== 0) {
      const tag = callTag(index.connection[entry] - 1);
      if (tag) label.append(' ' + tag);
    }
    const brief = briefOf(entry);
    const answered = this.answerText(entry);
    // What failed first, so that it is never what the row's width cuts.
    const parts = severity && answered.includes('Info') ? [answered, brief] : [brief, answered];
    const detail = brief === undefined ? '\u2026' : parts.filter((part) => part).join(' \u00b7 ');
    arrow.append(label, element('span', 'detail', detail));
    row.append(arrow);
    this.place(row, entry);
    const problems = [entry, answer].flatMap((i) => (i >= 0 && problemsOf.get(i)) || []);
    row.title = problems.map((p) => p[Problem.Text]).join('\n') || detail || 'show the record';
    return row;
  }

  // How the message was answered, or what it answers; '' for nothing to say.
  answerText(entry) {
    const answer = index.answer[entry];
    const partner = index.partner[entry];
    if (answer !== 0) {
      const other = entry + answer;
      const delay = Math.max(0, index.time[other] - index.time[entry]);
      if (!index.isData(entry)) return delay ? 'answered after ' + span(delay) : '';
      // In a fold the answer stands beside its request.
      let t = '\u2192 ' + index.nameOf(other) + (delay ? ' after ' + span(delay) : '');
      const b = briefOf(other);
      if (b) {
        const info = b.split(' \u00b7 ').filter((p) => p.startsWith('Info') || p.includes('['));
        if (info.length) t += ' ' + info.join(' ');
      }
      return t;
    }
    if (partner !== 0) {
      const delay = Math.max(0, index.time[entry] - index.time[entry + partner]);
      return delay ? 'after ' + span(delay) : '';
    }
    if (index.has(entry, EntryFlag.Error) &&
      (problemsOf.get(entry) || []).some((p) => UNANSWERED.has(p[Problem.Kind]))) {
      return 'no answer';
    }
    return '';
  }

  specialRow(s) {
    if (s.silence !== undefined) {
      const row = element('div', 'step silence');
      row.append(element('span', '', '\u2026 ' + span(s.silence) + ' without a message'));
      return row;
    }
    const first = this.msgs[s.from];
    const last = this.msgs[s.to];
    let problems = 0;
    for (let m = s.from; m >= 0; m = this.nextInFold[m]) if (index.severity(this.msgs[m])) problems++;
    const row = element('div', 'step fold to-capi' + (s.open ? ' open' : '') + (problems ? ' error' : ''));
    row.append(this.timeCell(first, -1));
    const arrow = element('span', 'arrow');
    const c = index.connection[first];
    const known = c !== 0 && connections[c - 1][Connection.Folds].find((f) =>
      f[Fold.FirstEntry] === first && f[Fold.LastEntry] === last);
    let detail = plural(s.count, 'message', 'messages') + ' until ' + timeText(last);
    if (known) {
      detail += ' \u00b7 ' + bytes(known[Fold.BytesSent]) + ' sent \u00b7 ' +
        bytes(known[Fold.BytesReceived]) + ' received';
      const seconds = (index.time[last] - index.time[first]) / 100;
      if (seconds > 0) {
        detail += ' \u00b7 ' + count(Math.round((known[Fold.BytesSent] + known[Fold.BytesReceived]) / seconds)) + ' bytes/s';
      }
    }
    if (problems) detail += ' \u00b7 ' + plural(problems, 'with a problem', 'with problems');
    const refused = known ? known[Fold.Refused] : 0;
    if (refused) detail += ' \u00b7 ' + plural(refused, 'call', 'calls') + ' refused (queue full)';
    const tag = c && !this.oneConnection ? callTag(c - 1) : '';
    arrow.append(element('span', 'label', 'DATA_B3 \u00d7 ' + count(s.count) + (tag ? ' ' + tag : '')),
      element('span', 'detail', detail));
    row.append(arrow);
    this.place(row, first);
    row.dataset.fold = first;
    row.title = s.open ? 'close the fold' : 'open the fold';
    return row;
  }

  activate(r) {
    const value = this.rows[r];
    if (value >= 0) {
      select(this.msgs[value], 'flow');
      return;
    }
    const s = this.specials[-1 - value];
    if (!s.fold) return;
    const first = this.msgs[s.from];
    if (this.openFolds.has(first)) this.openFolds.delete(first);
    else this.openFolds.add(first);
    this.lay();
    this.list.setActive(r);
  }

  // Marks the entry and brings its row into view, opening its fold.
  mark(entry) {
    let k = lowerBound(this.msgs, entry);
    if (k === this.msgs.length || this.msgs[k] !== entry) k = -1;
    if (k < 0) {
      this.list.refresh();
      return;
    }
    let r = this.rows.indexOf(k);
    if (r < 0) {
      // In a closed fold, or an answer beside its request.
      const f = this.foldOf[k];
      if (f >= 0) this.openFolds.add(this.msgs[this.folds[f][0]]);
      this.lay();
      r = this.rows.indexOf(k);
      if (r < 0 && index.partner[entry] !== 0) {
        r = this.rows.indexOf(lowerBound(this.msgs, entry + index.partner[entry]));
      }
    }
    if (r >= 0) this.list.setActive(r);
    this.list.refresh();
  }
}

let flow = null;

export default {
  id: 'flow',
  title: 'Flow',
  draw(section) {
    flow = new FlowView(section);
    $('#tab-all').setAttribute('aria-selected', 'true');
    $('#tab-connection').setAttribute('aria-selected', 'false');
  },
  ready() {
    flow.build();
    watch((patch) => flow.changed(patch));
  },
  // For the page's handle.
  get view() { return flow; },
};
