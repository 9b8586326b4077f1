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

const wait = () => new Promise((resolve) => setTimeout(resolve, 0));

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

  // The chunk's text as one string, for the search.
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

// The entries (records and lines of no record) in typed columns.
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
    this.ready = false;
  }

  async load(progress) {
    const elements = document.getElementsByClassName('index');
    const blocks = summary[Summary.Blocks];
    let line = 0;
    for (let b = 0; b < blocks.length; b++) {
      const bytes = await inflateElement(elements[b]);
      const first = blocks[b][Block.FirstEntry];
      const count = blocks[b][Block.Count];
      let at = 0;
      const column = (width, target, signed) => {
        for (let i = 0; i < count; i++) {
          let value = 0;
          for (let p = 0; p < width; p++) value += bytes[at + p * count + i] * 2 ** (8 * p);
          target[first + i] = signed && value >= 2 ** 31 ? value - 2 ** 32 : value;
        }
        at += width * count;
      };
      const columns = [];
      columns[IndexColumn.Line] = [IndexWidth.Line, this.line];
      columns[IndexColumn.Name] = [IndexWidth.Name, this.name];
      columns[IndexColumn.ApplId] = [IndexWidth.ApplId, this.applId];
      columns[IndexColumn.Flags] = [IndexWidth.Flags, this.flags];
      columns[IndexColumn.Connection] = [IndexWidth.Connection, this.connection];
      columns[IndexColumn.Time] = [IndexWidth.Time, this.time];
      columns[IndexColumn.Partner] = [IndexWidth.Partner, this.partner, true];
      for (const [width, target, signed] of columns) column(width, target, signed);
      for (let i = first; i < first + count; i++) {
        line += this.line[i];
        this.line[i] = line;
        if (this.partner[i] !== 0) this.answer[i + this.partner[i]] = -this.partner[i];
      }
      progress((b + 1) / blocks.length);
      await wait();
    }
    await this.applyPatches();
    this.ready = true;
  }

  async applyPatches() {
    const count = summary[Summary.Patches];
    if (count === 0) return;
    const bytes = await inflateElement(document.getElementById('patches'));
    const entry = (i) => {
      let value = 0;
      for (let p = 0; p < PatchWidth.Entry; p++) value += bytes[p * count + i] * 2 ** (8 * p);
      return value;
    };
    const flags = PatchWidth.Entry * count;
    for (let i = 0; i < count; i++) this.flags[entry(i)] |= bytes[flags + i];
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

// The run an entry belongs to.
function runOf(entry) {
  const runs = summary[Summary.Runs];
  let k = 0;
  while (k + 1 < runs.length && runs[k + 1][Run.FirstEntry] <= entry) k++;
  return k;
}

const connections = summary[Summary.Connections];
