// The record pane: the chosen record decoded, with its answer or request, the
// delays and its problems.
import { Connection, EntryFlag, Problem } from 'page-layout';
import { clock, count, span, timeOfDay, took } from '../common.js';
import { connections, failing, index, meaning, problemsOf, runOf, runs } from '../data.js';
import { connectionTitle } from '../connections.js';
import { showConnection } from '../actions.js';
import { element, lineLink } from '../dom.js';
import { fileOf, lineNumber, lineText, severalFiles } from '../lines.js';
import { readoutsOf } from '../readouts.js';
import { parameterOf, recordLines } from '../record_text.js';
import { state, watch } from '../state.js';

let body = null;

async function show(entry) {
  const [lines, readouts] = await Promise.all([recordLines(entry), readoutsOf(entry)]);
  if (entry !== state.selected) return;
  body.replaceChildren();
  const severity = index.severity(entry);
  const name = index.isUnparsed(entry) ? 'a line of no record' : index.nameOf(entry);
  body.append(element('h3', severity === 'error' ? 'bad' : severity === 'warning' ? 'warn' : '', name));
  const list = element('dl');
  const fact = (term, content) => {
    list.append(element('dt', '', term));
    const dd = element('dd');
    dd.append(content);
    list.append(dd);
  };
  if (severalFiles) fact('File', fileOf(index.line[entry]));
  fact('Line', lineLink(index.line[entry], count(lineNumber(index.line[entry]))));
  if (runs.length > 1) fact('Run', String(runOf(entry) + 1));
  if (index.writerOf(entry)) {
    fact('Process', String(index.process[entry]));
    fact('Thread', String(index.thread[entry]));
  }
  // A call record's context: when the call began, what it took.
  if (index.took && index.took[entry]) {
    fact('Began', timeOfDay(index.clock[entry]));
    fact('Took', took(index.took[entry] - 1));
  } else if (index.clock && index.clock[entry]) {
    fact('Time of day', timeOfDay(index.clock[entry]));
  }
  if (!index.has(entry, EntryFlag.NoTime)) {
    fact(index.clock && index.clock[entry] ? 'Since system start' : 'Time', clock(index.time[entry]));
  }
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
  const other = (term, at, delay) => {
    const span_ = element('span');
    span_.append(lineLink(index.line[at], index.nameOf(at) + ' at ' + lineText(index.line[at])),
      ' after ' + span(Math.max(0, delay)));
    fact(term, span_);
  };
  if (index.answer[entry] !== 0) {
    const answer = entry + index.answer[entry];
    other('Answered by', answer, index.time[answer] - index.time[entry]);
  } else if (index.partner[entry] !== 0) {
    const request = entry + index.partner[entry];
    other('Answers', request, index.time[entry] - index.time[request]);
  }
  body.append(list);
  const problems = problemsOf.get(entry) || [];
  for (const p of problems) {
    body.append(element('p', p[Problem.Severity] === 'error' ? 'bad' : 'warn',
      p[Problem.Severity] + ': ' + p[Problem.Text]));
  }
  if (problems.length === 0 && severity) {
    body.append(element('p', severity === 'error' ? 'bad' : 'warn', 'a problem: see the list of problems'));
  }
  // Each value with its meaning, or with what its bytes say.
  const pre = element('pre');
  lines.forEach((line, k) => {
    pre.append(line);
    const p = parameterOf(line);
    const m = p ? meaning(p[0], p[1]) : '';
    if (m) pre.append(element('span', 'note' + (failing(p[0], p[1]) ? ' bad' : ''), '  \u2190 ' + m));
    const decoded = readouts.get(index.line[entry] + k);
    if (decoded) pre.append(element('span', 'note decoded', '  \u2190 ' + decoded));
    pre.append('\n');
  });
  body.append(pre);
  const copy = element('button', '', 'Copy the record');
  copy.type = 'button';
  copy.addEventListener('click', () => navigator.clipboard.writeText(lines.join('\r\n') + '\r\n'));
  body.append(copy);
}

export default {
  id: 'record',
  title: 'Record',
  aside: true,
  draw(section) {
    body = element('div');
    body.id = 'detail-body';
    body.append(element('p', 'hint', 'A click on a call, an arrow, a problem or a line shows its record here.'));
    section.append(body);
  },
  ready() {
    watch((patch) => {
      if ('selected' in patch && state.selected >= 0) show(state.selected);
    });
  },
};
