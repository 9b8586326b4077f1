// ---- The full protocol: every line of the file, the filtered records, the search ---

// The lines shown: all of the file, or the lines of the entries the filters let
// through, each entry with the empty line after it.
class ProtocolViewer {
  constructor(select) {
    this.select = select;
    this.all = true;
    this.shown = new Int32Array(0);  // entries, ascending, when filtered
    this.tops = new Uint32Array(1);  // tops[k]: first row of shown[k]
    this.selected = -1;
    this.query = '';
    this.list = new VirtualList($('#viewer'), {
      rowHeight: 17,
      label: 'protocol lines',
      render: (r) => this.row(r),
      open: (r) => this.select(this.entryOfRow(r), 'viewer'),
    });
    text.onLoaded(() => this.list.refresh());
  }

  show(shown, all) {
    this.all = all;
    this.shown = shown;
    if (!all) {
      this.tops = new Uint32Array(shown.length + 1);
      for (let k = 0; k < shown.length; k++) {
        this.tops[k + 1] = this.tops[k] + index.endLine(shown[k]) - index.line[shown[k]];
      }
    }
    this.list.setCount(all ? text.lineCount : this.tops[shown.length]);
  }

  // The shown entry at row r: its place in shown and its line there.
  place(r) {
    if (this.all) {
      const entry = index.entryOfLine(r + 1);
      return [entry, r + 1];
    }
    let low = 0;
    let high = this.shown.length - 1;
    while (low < high) {
      const mid = (low + high + 1) >> 1;
      if (this.tops[mid] <= r) low = mid;
      else high = mid - 1;
    }
    return [this.shown[low], index.line[this.shown[low]] + r - this.tops[low]];
  }

  entryOfRow(r) { return this.place(r)[0]; }

  rowOfEntry(entry) {
    if (this.all) return index.line[entry] - 1;
    const k = lowerBound(this.shown, entry);
    return k < this.shown.length && this.shown[k] === entry ? this.tops[k] : -1;
  }

  row(r) {
    const [entry, line] = this.place(r);
    const content = text.lineNow(line);
    const severity = index.severity(entry);
    const row = element('div', (line === index.line[entry] ? 'first' : '') +
      (index.isUnparsed(entry) ? ' unparsed' : '') + (severity ? ' ' + severity : '') +
      (entry === this.selected ? ' selected' : ''));
    row.dataset.line = line;
    row.append(element('span', 'ln', String(line)));
    // With the writers' context, a column of who wrote each record.
    if (index.process) {
      const first = line === index.line[entry] && index.process[entry] !== 0;
      row.append(element('span', 'who', first ? index.process[entry] + ' ' + index.thread[entry] : ''));
    }
    if (content === undefined) {
      row.append(element('span', 'loading', '\u2026'));
      return row;
    }
    this.fill(row, content);
    const cut = text.cutLines.get(line);
    if (cut !== undefined) {
      row.append(element('span', 'note bad', '  \u2190 a line of ' + count(cut) + ' bytes, cut to its first ' +
        count(new TextEncoder().encode(content).length)));
    }
    const p = parameterOf(content);
    if (p) {
      const m = meaning(p[0], p[1]);
      if (m) row.append(element('span', 'note' + (failing(p[0], p[1]) ? ' bad' : ''), '  \u2190 ' + m));
      if (p[1].includes('[')) row.classList.add('mark');
    }
    return row;
  }

  // The line's text, the search's hits marked.
  fill(row, content) {
    if (!this.query) {
      row.append(content);
      return;
    }
    const lower = content.toLowerCase();
    let at = 0;
    for (let hit = lower.indexOf(this.query); hit >= 0; hit = lower.indexOf(this.query, at)) {
      row.append(content.slice(at, hit), element('mark', '', content.slice(hit, hit + this.query.length)));
      at = hit + this.query.length;
    }
    row.append(content.slice(at));
  }

  mark(entry) {
    this.selected = entry;
    const r = this.rowOfEntry(entry);
    if (r >= 0) this.list.setActive(r);
    this.list.refresh();
  }
}

function lowerBound(array, value) {
  let low = 0;
  let high = array.length;
  while (low < high) {
    const mid = (low + high) >> 1;
    if (array[mid] < value) low = mid + 1;
    else high = mid;
  }
  return low;
}

// The search over the whole text, a chunk at a time: the entries that hold the
// query, in order, as they are found.
class Search {
  constructor(changed) {
    this.changed = changed;
    this.query = '';
    this.hits = [];
    this.done = true;
    this.generation = 0;
    this.workers = [];
  }

  // The chunks go to a few workers at once; their hits are taken in order.
  async run(query) {
    const generation = ++this.generation;
    for (const worker of this.workers) worker.terminate();
    this.workers = [];
    this.query = query.toLowerCase();
    this.hits = [];
    this.done = this.query === '';
    this.progress = 0;
    this.changed();
    if (this.done) return;
    const chunks = text.chunks;
    const results = new Array(chunks.length);
    let next = 0;
    let taken = 0;  // chunks whose hits are in this.hits
    let shown = performance.now();
    const take = () => {
      while (taken < chunks.length && results[taken] !== undefined) {
        let last = this.hits.length ? this.hits[this.hits.length - 1] : -1;
        for (const line of results[taken]) {
          const entry = index.entryOfLine(line);
          if (entry !== last) this.hits.push(entry);
          last = entry;
        }
        results[taken++] = null;
      }
      this.progress = taken / chunks.length;
    };
    const work = (worker) => new Promise((resolve) => {
      const ask = () => {
        if (generation !== this.generation || next === chunks.length) {
          resolve();
          return;
        }
        const c = next++;
        worker.onmessage = (event) => {
          results[c] = event.data;
          take();
          if (performance.now() - shown > 150 && generation === this.generation) {
            shown = performance.now();
            this.changed();
          }
          ask();
        };
        worker.postMessage({ task: 'search', text: text.elements[c].textContent,
          firstLine: chunks[c][Chunk.FirstLine], query: this.query });
      };
      ask();
    });
    const count = Math.max(1, Math.min(4, (navigator.hardwareConcurrency || 2) - 1));
    for (let w = 0; w < count; w++) this.workers.push(startWorker());
    await Promise.all(this.workers.map(work));
    if (generation !== this.generation) return;
    for (const worker of this.workers) worker.terminate();
    this.workers = [];
    this.done = true;
    this.changed();
  }

  status() {
    if (!this.query) return '';
    const found = plural(this.hits.length, 'record', 'records');
    return this.done ? found : found + ' so far, ' + Math.round(100 * this.progress) + '% searched';
  }
}

const UNPARSED = '(lines of no record)';

// The filters of the toolbar, as one test of an entry.
function readFilters(search) {
  const value = (id) => $(id)?.value ?? '';  // the context's choices only with context
  const run = value('#filter-run');
  const from = parseClock(value('#filter-from'));
  const to = parseClock(value('#filter-to'));
  const applId = value('#filter-applid');
  const name = value('#filter-name');
  const process = value('#filter-process');
  const thread = value('#filter-thread');
  const filters = {
    run: run === '' ? -1 : Number(run),
    from: Number.isNaN(from) ? -1 : from,
    to: Number.isNaN(to) ? -1 : to,
    applId: applId === '' ? -1 : Number(applId),
    connection: chosenConnection('#filter-connection') < 0 ? -1 : chosenConnection('#filter-connection') + 1,
    name: name === '' ? -1 : name === UNPARSED ? 0 : names.indexOf(name),
    process: process === '' ? -1 : Number(process),
    // "pid tid"
    thread: thread === '' ? null : thread.split(' ').map(Number),
    problems: $('#filter-problems').checked,
    hits: search.query ? search.hits : null,
  };
  filters.none = filters.run < 0 && filters.from < 0 && filters.to < 0 && filters.applId < 0 &&
    filters.connection < 0 && filters.name < 0 && !filters.problems && filters.hits === null &&
    filters.process < 0 && filters.thread === null;
  return filters;
}

function shownEntries(f) {
  if (f.none) return null;
  const runs = summary[Summary.Runs];
  let first = 0;
  let end = index.count;
  if (f.run >= 0) {
    first = runs[f.run][Run.FirstEntry];
    // Runs of processes may overlap: then a run's entries are sought from its first on.
    if (!index.run && f.run + 1 < runs.length) end = runs[f.run + 1][Run.FirstEntry];
  }
  const { time, applId, connection, name, flags, process, thread } = index;
  const writer = f.process < 0 && f.thread === null ? null : (i) =>
    (f.process < 0 || process[i] === f.process) &&
    (f.thread === null || (process[i] === f.thread[0] && thread[i] === f.thread[1]));
  const from = f.from < 0 ? 0 : f.from;
  const to = f.to < 0 ? 0xffffffff : f.to;
  const problem = f.problems ? EntryFlag.Error | EntryFlag.Warning : 0;
  const inRun = f.run >= 0 && index.run ? (i) => index.run[i] === f.run : () => true;
  const test = (i) => inRun(i) && time[i] >= from && time[i] <= to && (f.applId < 0 || applId[i] === f.applId) &&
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

// The records as text to paste into a bug report: at most MOST_SAVED of them.
const MOST_SAVED = 100000;
async function shownText(entries) {
  const parts = [];
  for (const entry of entries.subarray(0, MOST_SAVED)) {
    parts.push((await text.lines(index.line[entry], index.endLine(entry))).join('\r\n'));
  }
  if (entries.length > MOST_SAVED) {
    parts.push('(' + count(entries.length - MOST_SAVED) + ' more records are not saved: choose fewer with the filters)');
  }
  return parts.join('\r\n') + '\r\n';
}
