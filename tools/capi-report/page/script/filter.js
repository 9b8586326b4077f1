// The entries and the calls that the toolbar's filters let through.
import { Connection, EntryFlag, Run } from 'page-layout';

// f: the filters (see readFilters; its from and to are times of day, in
// milliseconds + 1, when f.byClock, else tick counts); index: the entries'
// columns; runs: the summary's runs. null when nothing is filtered, else the
// entries, ascending.
export function shownEntries(f, index, runs) {
  if (f.none) return null;
  let first = 0;
  let end = index.count;
  if (f.run >= 0) {
    first = runs[f.run][Run.FirstEntry];
    // Runs of processes may overlap: then a run's entries are sought from its first on.
    if (!index.run && f.run + 1 < runs.length) end = runs[f.run + 1][Run.FirstEntry];
  }
  const { applId, connection, name, flags, process, thread } = index;
  const time = f.byClock ? index.clock : index.time;
  const writer = f.process < 0 && f.thread === null ? null : (i) =>
    (f.process < 0 || process[i] === f.process) &&
    (f.thread === null || (process[i] === f.thread[0] && thread[i] === f.thread[1]));
  const from = f.from < 0 ? 0 : f.from;
  const to = f.to < 0 ? 0xffffffff : f.to;
  // An entry without a time of day is in no range of them.
  const timed = f.byClock && (f.from >= 0 || f.to >= 0);
  const problem = f.problems ? EntryFlag.Error | EntryFlag.Warning : 0;
  const inRun = f.run >= 0 && index.run ? (i) => index.run[i] === f.run : () => true;
  const test = (i) => inRun(i) && time[i] >= from && time[i] <= to && (!timed || time[i] !== 0) && (f.applId < 0 || applId[i] === f.applId) &&
    (f.connection < 0 || connection[i] === f.connection) && (f.name < 0 || name[i] === f.name) &&
    (problem === 0 || (flags[i] & problem) !== 0) && (writer === null || writer(i));
  const out = new Int32Array(f.hits ? f.hits.length : end - first);
  let n = 0;
  if (f.hits) {
    for (const i of f.hits) if (i >= first && i < end && test(i)) out[n++] = i;
  } else if (f.name >= 0 && f.from < 0 && f.to < 0 && f.applId < 0 && f.connection < 0 &&
    writer === null && (f.run < 0 || !index.run)) {
    // The common one alone, without the others' tests.
    for (let i = first; i < end; i++) {
      if (name[i] === f.name && (problem === 0 || (flags[i] & problem) !== 0)) out[n++] = i;
    }
  } else {
    for (let i = first; i < end; i++) if (test(i)) out[n++] = i;
  }
  return out.subarray(0, n);
}

// The calls (indices into connections) that the filters let through, in the
// order of `calls`: those of the run, ApplID, process and connection chosen, with
// problems, a message that the search found (hitConnections[k] for connection k),
// or a time within the range. The name and the thread choose records, not calls.
export function shownCalls(f, calls, connections, processOfRun, hitConnections) {
  const out = [];
  for (const k of calls) {
    const c = connections[k];
    if (f.run >= 0 && c[Connection.Run] !== f.run) continue;
    if (f.applId >= 0 && c[Connection.ApplId] !== f.applId) continue;
    if (f.process >= 0 && processOfRun(c[Connection.Run]) !== f.process) continue;
    if (f.connection >= 0 && k + 1 !== f.connection) continue;
    if (f.problems && c[Connection.Errors] + c[Connection.Warnings] === 0) continue;
    if (f.hits && !hitConnections[k]) continue;
    if (f.from >= 0 || f.to >= 0) {
      const start = f.byClock ? c[Connection.StartClock] : c[Connection.StartTime];
      const end = f.byClock ? c[Connection.EndClock] : c[Connection.EndTime];
      if (f.byClock && !start) continue;
      if ((f.from >= 0 && end < f.from) || (f.to >= 0 && start > f.to)) continue;
    }
    out.push(k);
  }
  return out;
}
