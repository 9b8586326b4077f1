// Counts: applications, calls and messages by name, the routine results, the runs;
// with the writers' context the processes and threads and the call durations.
import {
  Application, Duration, NameCount, Run, SlowCall, Summary, ThreadRecords,
} from 'page-layout';
import { count, span, spanOfMs, timeOfDay, took } from '../common.js';
import { hasContext, processOfRun, runs, summary } from '../data.js';
import { element, lineLink } from '../dom.js';
import { lineText } from '../lines.js';
import { filterByName } from '../toolbar.js';
import { longTable, table, titled } from './tables.js';

// When a run was: its times of day where the context tells them, else its ticks.
function runTime(r) {
  if (r[Run.FirstClock]) {
    return timeOfDay(r[Run.FirstClock]) + ' \u2013 ' + timeOfDay(r[Run.LastClock]) +
      ' (' + spanOfMs(r[Run.LastClock] - r[Run.FirstClock]) + ')';
  }
  if (r[Run.FirstTime] === null) return '';
  return r[Run.FirstTimeText] + ' \u2013 ' + r[Run.LastTimeText] + ' (' + span(r[Run.LastTime] - r[Run.FirstTime]) + ')';
}

// With the writers' context a table has a column of processes.
function withProcess(head, cellsOf, process) {
  if (!hasContext) return [head, cellsOf];
  return [[head[0], 'Process', ...head.slice(1)], (k) => {
    const cells = cellsOf(k);
    return [cells[0], process(k) === undefined ? '' : String(process(k)), ...cells.slice(1)];
  }];
}

function draw(section) {
  const parent = element('div', 'counts');
  parent.id = 'count-tables';
  section.append(parent);
  const apps = summary[Summary.Applications];
  const app = (k) => {
    const a = apps[k];
    return [a[Application.Run] + 1, String(a[Application.ApplId]),
      a[Application.Registered] === null ? '\u2013' : lineLink(a[Application.Registered]),
      a[Application.Released] === null ? '\u2013' : lineLink(a[Application.Released]),
      a[Application.MaxBDataBlocks] === null ? '' : a[Application.MaxBDataBlocks],
      a[Application.Messages]];
  };
  titled(parent, 'Applications', apps.length === 0 ? element('p', 'hint', 'none') : longTable(
    ...withProcess(['Run', 'ApplID', 'Registered', 'Released', 'maxBDataBlocks', 'Messages'], app,
      (k) => processOfRun(apps[k][Application.Run])), apps.length));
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
  titled(parent, 'Calls', table(['Name', 'Count', 'failed', 'First'], names(summary[Summary.CallCounts])));
  titled(parent, 'Messages', table(['Name', 'Count', 'with problems', 'First'],
    names(summary[Summary.MessageCounts])));
  titled(parent, 'Routine results', table(['Result', 'Count'], [
    ['0x1103 queue full', summary[Summary.QueueFull]],
    ['0x1104 queue empty', summary[Summary.QueueEmpty]]]));
  const run = (k) => [k + 1, lineLink(runs[k][Run.FirstLine]), runTime(runs[k]), runs[k][Run.Why] || 'the start of the protocol'];
  titled(parent, 'Runs', longTable(...withProcess(['Run', 'From line', 'Time', 'Why a new run'], run, processOfRun),
    runs.length));
  if (!hasContext) return;
  const threads = summary[Summary.Threads];
  titled(parent, 'Processes and threads', longTable(['Process', 'Thread', 'Records', 'First'],
    (k) => [String(threads[k][ThreadRecords.Process]), String(threads[k][ThreadRecords.Thread]),
      threads[k][ThreadRecords.Records], lineLink(threads[k][ThreadRecords.FirstLine])], threads.length));
  titled(parent, 'Call durations', durations());
}

// The calls of each kind with what they took, their slowest linked.
function durations() {
  const all = summary[Summary.Durations];
  if (all.length === 0) return element('p', 'hint', 'no call record tells its duration');
  return table(['Name', 'Calls', 'Mean', 'Slowest'], all.map((d) => {
    const slowest = element('span', 'slowest');
    d[Duration.Slowest].forEach((c, n) => {
      if (n > 0) slowest.append(' \u00b7 ');
      const link = lineLink(c[SlowCall.Line], took(c[SlowCall.TookUs]));
      link.title = lineText(c[SlowCall.Line]) + ', began ' + c[SlowCall.At];
      slowest.append(link);
    });
    return [d[Duration.Name], d[Duration.Calls], took(Math.round(d[Duration.TotalUs] / d[Duration.Calls])),
      slowest];
  }), 'durations');
}

export default { id: 'counts', title: 'Counts', draw };
