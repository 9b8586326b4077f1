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
// query, as they are found.
class Search {
  constructor(changed) {
    this.changed = changed;
    this.query = '';
    this.hits = [];
    this.done = true;
    this.generation = 0;
  }

  async run(query) {
    const generation = ++this.generation;
    this.query = query.toLowerCase();
    this.hits = [];
    this.done = this.query === '';
    this.changed();
    if (this.done) return;
    let last = -1;
    let shown = performance.now();
    for (let c = 0; c < text.chunks.length; c++) {
      const chunkText = (await text.chunkText(c)).toLowerCase();
      if (generation !== this.generation) return;
      let line = text.chunks[c][Chunk.FirstLine];
      let counted = 0;
      for (let at = chunkText.indexOf(this.query); at >= 0; at = chunkText.indexOf(this.query, at + 1)) {
        for (let n = chunkText.indexOf('\n', counted); n >= 0 && n < at; n = chunkText.indexOf('\n', n + 1)) {
          line++;
          counted = n + 1;
        }
        const entry = index.entryOfLine(line);
        if (entry !== last) this.hits.push(entry);
        last = entry;
      }
      this.progress = (c + 1) / text.chunks.length;
      if (performance.now() - shown > 150) {
        shown = performance.now();
        this.changed();
      }
    }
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
  const value = (id) => $(id).value;
  const run = value('#filter-run');
  const from = parseClock(value('#filter-from'));
  const to = parseClock(value('#filter-to'));
  const applId = value('#filter-applid');
  const connection = value('#filter-connection');
  const name = value('#filter-name');
  const filters = {
    run: run === '' ? -1 : Number(run),
    from: Number.isNaN(from) ? -1 : from,
    to: Number.isNaN(to) ? -1 : to,
    applId: applId === '' ? -1 : Number(applId),
    connection: connection === '' ? -1 : Number(connection) + 1,
    name: name === '' ? -1 : name === UNPARSED ? 0 : names.indexOf(name),
    problems: $('#filter-problems').checked,
    hits: search.query ? search.hits : null,
  };
  filters.none = filters.run < 0 && filters.from < 0 && filters.to < 0 && filters.applId < 0 &&
    filters.connection < 0 && filters.name < 0 && !filters.problems && filters.hits === null;
  return filters;
}

function shownEntries(f) {
  if (f.none) return null;
  const runs = summary[Summary.Runs];
  let first = 0;
  let end = index.count;
  if (f.run >= 0) {
    first = runs[f.run][Run.FirstEntry];
    end = f.run + 1 < runs.length ? runs[f.run + 1][Run.FirstEntry] : index.count;
  }
  const candidates = f.hits;
  const out = [];
  const test = (i) => (f.from < 0 || index.time[i] >= f.from) && (f.to < 0 || index.time[i] <= f.to) &&
    (f.applId < 0 || index.applId[i] === f.applId) &&
    (f.connection < 0 || index.connection[i] === f.connection) &&
    (f.name < 0 || index.name[i] === f.name) &&
    (!f.problems || (index.flags[i] & (EntryFlag.Error | EntryFlag.Warning)) !== 0);
  if (candidates) {
    for (const i of candidates) if (i >= first && i < end && test(i)) out.push(i);
  } else {
    for (let i = first; i < end; i++) if (test(i)) out.push(i);
  }
  return Int32Array.from(out);
}

async function shownText(entries) {
  const parts = [];
  for (const entry of entries) {
    parts.push((await text.lines(index.line[entry], index.endLine(entry))).join('\r\n'));
  }
  return parts.join('\r\n') + '\r\n';
}
