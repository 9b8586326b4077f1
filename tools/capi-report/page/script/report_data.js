// ---- The page's data: the summary, the protocol's text, the index of entries ----
//
// The text and the index come in compressed blocks (base64 of raw deflate), see
// page_layout.txt; the text is inflated a chunk at a time when a line of it is
// needed, the index once, in the background, after the first screen is drawn.

const summary = JSON.parse(document.getElementById('report-summary').textContent);
const names = summary[Summary.Names];
// What each name is: 0 a line of no record, 1 a call, 2 a message, 3 a DATA_B3 message.
const nameKinds = Uint8Array.from(names, (name, k) =>
  k === 0 ? 0 : name.startsWith('CAPI_') ? 1 : name.startsWith('DATA_B3_') ? 3 : 2);

// Base64 to bytes, through the browser's own decoder.
async function bytesOf(text) {
  const response = await fetch('data:application/octet-stream;base64,' + text);
  return new Uint8Array(await response.arrayBuffer());
}

async function inflate(bytes) {
  const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('deflate-raw'));
  return new Uint8Array(await new Response(stream).arrayBuffer());
}

async function inflateElement(element) {
  return inflate(await bytesOf(element.textContent));
}

// The work that a worker does: decoding the index, searching chunks of text.
// It stands on its own: the worker gets its source text.
function workerMain() {
  const inflateText = async (text) => {
    const response = await fetch('data:application/octet-stream;base64,' + text);
    const bytes = new Uint8Array(await response.arrayBuffer());
    const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('deflate-raw'));
    return new Uint8Array(await new Response(stream).arrayBuffer());
  };

  // Each column as its byte planes, the low bytes first.
  const read = (bytes, at, width, n, target, first) => {
    const p1 = at + n;
    const p2 = at + 2 * n;
    const p3 = at + 3 * n;
    if (width === 1) {
      for (let i = 0; i < n; i++) target[first + i] = bytes[at + i];
    } else if (width === 2) {
      for (let i = 0; i < n; i++) target[first + i] = bytes[at + i] | bytes[p1 + i] << 8;
    } else {
      for (let i = 0; i < n; i++) {
        target[first + i] = bytes[at + i] | bytes[p1 + i] << 8 | bytes[p2 + i] << 16 | bytes[p3 + i] << 24;
      }
    }
    return at + width * n;
  };

  async function index({ texts, patches, blocks, count, patchCount, contexts, contextFrom,
    runStarts, layout }) {
    const { Block, IndexColumn, IndexWidth, PatchWidth, ContextColumn, ContextWidth } = layout;
    const out = {
      line: new Uint32Array(count), name: new Uint16Array(count), applId: new Uint32Array(count),
      flags: new Uint8Array(count), connection: new Uint32Array(count), time: new Uint32Array(count),
      partner: new Int32Array(count), answer: new Int32Array(count),
    };
    const columns = [];
    columns[IndexColumn.Line] = [IndexWidth.Line, out.line];
    columns[IndexColumn.Name] = [IndexWidth.Name, out.name];
    columns[IndexColumn.ApplId] = [IndexWidth.ApplId, out.applId];
    columns[IndexColumn.Flags] = [IndexWidth.Flags, out.flags];
    columns[IndexColumn.Connection] = [IndexWidth.Connection, out.connection];
    columns[IndexColumn.Time] = [IndexWidth.Time, out.time];
    columns[IndexColumn.Partner] = [IndexWidth.Partner, out.partner];
    let line = 0;
    for (let b = 0; b < blocks.length; b++) {
      const bytes = await inflateText(texts[b]);
      const first = blocks[b][Block.FirstEntry];
      const n = blocks[b][Block.Count];
      let at = 0;
      for (const [width, target] of columns) at = read(bytes, at, width, n, target, first);
      for (let i = first; i < first + n; i++) {
        line += out.line[i];
        out.line[i] = line;
        if (out.partner[i] !== 0) out.answer[i + out.partner[i]] = -out.partner[i];
      }
      postMessage({ progress: (b + 1) / blocks.length });
    }
    if (patchCount > 0) {
      const bytes = await inflateText(patches);
      const entries = new Uint32Array(patchCount);
      read(bytes, 0, PatchWidth.Entry, patchCount, entries, 0);
      const flags = PatchWidth.Entry * patchCount;
      for (let i = 0; i < patchCount; i++) out.flags[entries[i]] |= bytes[flags + i];
    }
    if (contextFrom !== undefined) {
      Object.assign(out, { process: new Uint32Array(count), thread: new Uint32Array(count),
        run: new Uint32Array(count), clock: new Uint32Array(count) });
      const context = [];
      context[ContextColumn.Process] = [ContextWidth.Process, out.process];
      context[ContextColumn.Thread] = [ContextWidth.Thread, out.thread];
      context[ContextColumn.Run] = [ContextWidth.Run, out.run];
      context[ContextColumn.Clock] = [ContextWidth.Clock, out.clock];
      for (let b = contextFrom; b < blocks.length; b++) {
        const bytes = await inflateText(contexts[b - contextFrom]);
        let at = 0;
        for (const [width, target] of context) {
          at = read(bytes, at, width, blocks[b][Block.Count], target, blocks[b][Block.FirstEntry]);
        }
      }
      // The blocks before: runs one after the other, as without context.
      const end = contextFrom < blocks.length ? blocks[contextFrom][Block.FirstEntry] : count;
      for (let i = 0, k = 0; i < end; i++) {
        while (k + 1 < runStarts.length && runStarts[k + 1] <= i) k++;
        out.run[i] = k;
      }
    }
    postMessage(out, Object.values(out).map((array) => array.buffer));
  }

  // The lines of the chunk that hold the query, in any case.
  async function search({ text, firstLine, query }) {
    const chunk = new TextDecoder().decode(await inflateText(text)).toLowerCase();
    const lines = [];
    let line = firstLine;
    let counted = 0;
    for (let at = chunk.indexOf(query); at >= 0; at = chunk.indexOf(query, at + 1)) {
      for (let n = chunk.indexOf('\n', counted); n >= 0 && n < at; n = chunk.indexOf('\n', n + 1)) {
        line++;
        counted = n + 1;
      }
      if (lines[lines.length - 1] !== line) lines.push(line);
    }
    postMessage(Uint32Array.from(lines));
  }

  onmessage = (event) => (event.data.task === 'index' ? index : search)(event.data);
}

function startWorker() {
  const source = '(' + workerMain.toString() + ')();';
  return new Worker(URL.createObjectURL(new Blob([source], { type: 'text/javascript' })));
}

// The protocol's lines, kept for the chunks last used.
class ProtocolText {
  constructor() {
    this.elements = document.getElementsByClassName('text');
    this.chunks = summary[Summary.Chunks];
    this.cache = new Map();  // chunk -> array of lines, most recently used last
    this.loading = new Map();  // chunk -> promise
    this.listeners = [];
    this.cutLines = new Map(summary[Summary.CutLines].map((c) => [c[CutLine.Line], c[CutLine.Length]]));
    this.decoder = new TextDecoder();
  }

  get lineCount() { return summary[Summary.Lines]; }

  chunkOf(line) {
    let low = 0;
    let high = this.chunks.length - 1;
    while (low < high) {
      const mid = (low + high + 1) >> 1;
      if (this.chunks[mid][Chunk.FirstLine] <= line) low = mid;
      else high = mid - 1;
    }
    return low;
  }

  // The text of a line if its chunk is at hand, else undefined (and it is fetched).
  lineNow(line) {
    const chunk = this.chunkOf(line);
    const lines = this.cache.get(chunk);
    if (lines === undefined) {
      this.load(chunk);
      return undefined;
    }
    this.cache.delete(chunk);
    this.cache.set(chunk, lines);
    return lines[line - this.chunks[chunk][Chunk.FirstLine]];
  }

  async line(line) {
    await this.load(this.chunkOf(line));
    return this.lineNow(line);
  }

  async lines(first, end) {
    const out = [];
    for (let line = first; line < end; line++) out.push(await this.line(line));
    return out;
  }

  async chunkText(chunk) {
    const bytes = await inflateElement(this.elements[chunk]);
    return this.decoder.decode(bytes);
  }

  load(chunk) {
    if (this.cache.has(chunk)) return Promise.resolve();
    let promise = this.loading.get(chunk);
    if (!promise) {
      promise = this.chunkText(chunk).then((text) => {
        const lines = text.split('\n');
        lines.pop();  // after the last line end
        this.cache.set(chunk, lines);
        this.loading.delete(chunk);
        while (this.cache.size > 48) this.cache.delete(this.cache.keys().next().value);
        for (const listener of this.listeners) listener(chunk);
      });
      this.loading.set(chunk, promise);
    }
    return promise;
  }

  onLoaded(listener) { this.listeners.push(listener); }
}

// The entries (records and lines of no record) in typed columns; with the
// writers' context also process, thread, run and time of day.
const hasContext = summary[Summary.ContextFrom] !== undefined;

class EntryIndex {
  constructor() {
    const count = summary[Summary.Entries];
    this.count = count;
    this.line = new Uint32Array(count);
    this.name = new Uint16Array(count);
    this.applId = new Uint32Array(count);
    this.flags = new Uint8Array(count);
    this.connection = new Uint32Array(count);
    this.time = new Uint32Array(count);
    this.partner = new Int32Array(count);  // the request an answer answers, relative
    this.answer = new Int32Array(count);   // the answer to a request, relative
    this.process = null;  // with context: 0 for an entry without
    this.thread = null;
    this.run = null;
    this.clock = null;  // milliseconds of the day + 1; 0 unknown
    this.ready = false;
  }

  // Decodes the blocks in a worker; the page stays usable meanwhile.
  async load(progress) {
    const texts = Array.from(document.getElementsByClassName('index'), (e) => e.textContent);
    const patches = summary[Summary.Patches] ? document.getElementById('patches').textContent : '';
    const contexts = Array.from(document.getElementsByClassName('context'), (e) => e.textContent);
    const worker = startWorker();
    const result = await new Promise((resolve, reject) => {
      worker.onmessage = (event) => {
        if (event.data.progress !== undefined) progress(event.data.progress);
        else resolve(event.data);
      };
      worker.onerror = (event) => reject(new Error(event.message));
      worker.postMessage({
        task: 'index', texts, patches, blocks: summary[Summary.Blocks], count: this.count,
        patchCount: summary[Summary.Patches], contexts, contextFrom: summary[Summary.ContextFrom],
        runStarts: summary[Summary.Runs].map((r) => r[Run.FirstEntry]),
        layout: { Block, IndexColumn, IndexWidth, PatchWidth, ContextColumn, ContextWidth },
      });
    });
    worker.terminate();
    Object.assign(this, result);
    this.ready = true;
  }

  // The entry whose lines hold the line.
  entryOfLine(line) {
    let low = 0;
    let high = this.count - 1;
    while (low < high) {
      const mid = (low + high + 1) >> 1;
      if (this.line[mid] <= line) low = mid;
      else high = mid - 1;
    }
    return low;
  }

  // The line after the entry's last: where the next entry begins.
  endLine(i) {
    return i + 1 < this.count ? this.line[i + 1] : summary[Summary.Lines] + 1;
  }

  nameOf(i) { return names[this.name[i]]; }
  // The process and thread of an entry with context: "pid 12 tid 34", or ''.
  writerOf(i) {
    return this.process && this.process[i] ? 'pid ' + this.process[i] + ' tid ' + this.thread[i] : '';
  }
  isUnparsed(i) { return this.name[i] === 0; }
  isCall(i) { return nameKinds[this.name[i]] === 1; }
  isMessage(i) { return nameKinds[this.name[i]] >= 2; }
  isData(i) { return nameKinds[this.name[i]] === 3; }
  has(i, flag) { return (this.flags[i] & flag) !== 0; }
  severity(i) {
    if (this.has(i, EntryFlag.Error)) return 'error';
    if (this.has(i, EntryFlag.Warning)) return 'warning';
    return '';
  }
}

const text = new ProtocolText();
const index = new EntryIndex();

// The problems listed in the summary, by entry.
const problemsOf = new Map();
for (const p of summary[Summary.Problems]) {
  const entry = p[Problem.Entry];
  if (!problemsOf.has(entry)) problemsOf.set(entry, []);
  problemsOf.get(entry).push(p);
}

// The run an entry belongs to. With context each process has runs of its own,
// which may overlap: the index has the run of every entry.
function runOf(entry) {
  if (index.run) return index.run[entry];
  const runs = summary[Summary.Runs];
  let k = 0;
  while (k + 1 < runs.length && runs[k + 1][Run.FirstEntry] <= entry) k++;
  return k;
}

const connections = summary[Summary.Connections];
