// The page's data: the summary, the protocol's text, the index of entries.
//
// The text and the index come in compressed blocks (base64 of raw deflate), see
// page_layout.txt; the text is inflated a chunk at a time when a line of it is
// needed, the index once, in the background, after the first screen is drawn.
import {
  Chunk, Connection, CutLine, EntryFlag, Explained, ProblemKind, Problem, Run,
  Summary, ThreadRecords,
} from 'page-layout';
import workerSource from 'page-worker';
import { clock, inflateBase64, lastAtMost, timeOfDay } from './common.js';

export const summary = JSON.parse(document.getElementById('report-summary').textContent);
export const names = summary[Summary.Names];
// What each name is: 0 a line of no record, 1 a call, 2 a message, 3 a DATA_B3 message.
export const nameKinds = Uint8Array.from(names, (name, k) =>
  k === 0 ? 0 : name.startsWith('CAPI_') ? 1 : name.startsWith('DATA_B3_') ? 3 : 2);
export const connections = summary[Summary.Connections];
// The differences written for shortness, as the values they are.
for (let k = 0; k < connections.length; k++) {
  const c = connections[k];
  if (k > 0) {
    for (const slot of [Connection.FirstEntry, Connection.FirstLine, Connection.StartTime]) c[slot] += connections[k - 1][slot];
  }
  c[Connection.LastEntry] += c[Connection.FirstEntry];
  c[Connection.LastLine] += c[Connection.FirstLine];
  c[Connection.EndTime] += c[Connection.StartTime];
}
const texts = summary[Summary.Texts];
// A connection's Direction, Outcome or OutcomeText.
export const textOf = (c, slot) => texts[c[slot]];
export const runs = summary[Summary.Runs];
export const UNPARSED = '(lines of no record)';

// The writers' context: which processes wrote the protocol.
export const hasContext = summary[Summary.ContextFrom] !== undefined;
export const processes = hasContext
  ? [...new Set(summary[Summary.Threads].map((t) => t[ThreadRecords.Process]))].sort((a, b) => a - b)
  : [];
// The process of a run, or undefined for a run of records without context.
export const processOfRun = (k) => runs[k][Run.Process];

// The calls: every connection but the controllers' own talk, numbered #1 on.
export const calls = connections.map((c, k) => k).filter((k) => connections[k][Connection.Call] !== 0);
export const callNumber = (k) => connections[k][Connection.Call];
export const callTag = (k) => (callNumber(k) ? '#' + callNumber(k) : '');

// The kinds of problems in the order they are listed, with their titles.
export const problemKinds = summary[Summary.ProblemKinds].map((k) => [k[ProblemKind.Name], k[ProblemKind.Title]]);

// The problems listed in the summary, by entry.
export const problemsOf = new Map();
for (const p of summary[Summary.Problems]) {
  const entry = p[Problem.Entry];
  if (!problemsOf.has(entry)) problemsOf.set(entry, []);
  problemsOf.get(entry).push(p);
}

// The meaning of a parameter's value as the explanations have it, or ''.
function explained(parameter, value) {
  const table = summary[Summary.Explain][parameter];
  if (!table || !/^0x[0-9a-f]+$/.test(value)) return undefined;
  return table[parseInt(value, 16)];
}
export const meaning = (parameter, value) => explained(parameter, value)?.[Explained.Meaning] || '';
// Whether a value of the parameter tells of a failure.
export const failing = (parameter, value) => explained(parameter, value)?.[Explained.Failing] === true;

export function startWorker() {
  return new Worker(URL.createObjectURL(new Blob([workerSource], { type: 'text/javascript' })));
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

  chunkOf(line) { return lastAtMost(this.chunks.length, (k) => this.chunks[k][Chunk.FirstLine], line); }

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

  load(chunk) {
    if (this.cache.has(chunk)) return Promise.resolve();
    let promise = this.loading.get(chunk);
    if (!promise) {
      promise = inflateBase64(this.elements[chunk].textContent).then((bytes) => {
        const lines = this.decoder.decode(bytes).split('\n');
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
// writers' context also process, thread, run, time of day and what a call took.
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
    this.took = null;  // microseconds + 1; 0 unknown
    this.ready = false;
  }

  // Decodes the blocks in a worker; the page stays usable meanwhile. The blocks
  // follow the script in the page: they are read once the browser has them all.
  async load(progress) {
    if (document.readyState === 'loading') {
      await new Promise((resolve) => document.addEventListener('DOMContentLoaded', resolve, { once: true }));
    }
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
        runStarts: runs.map((r) => r[Run.FirstEntry]),
      });
    });
    worker.terminate();
    Object.assign(this, result);
    this.ready = true;
  }

  // The entry whose lines hold the line.
  entryOfLine(line) { return lastAtMost(this.count, (i) => this.line[i], line); }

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
  towardsCapi(i) { return this.has(i, EntryFlag.ToCapi); }
  severity(i) {
    if (this.has(i, EntryFlag.Error)) return 'error';
    if (this.has(i, EntryFlag.Warning)) return 'warning';
    return '';
  }
}

// The chunks' search indexes (page_layout.txt: SearchGrams), one after the other,
// decoded by a worker when the first search needs them.
let grams = null;
export function searchIndexes() {
  if (!grams) {
    const worker = startWorker();
    grams = new Promise((resolve, reject) => {
      worker.onmessage = (event) => {
        worker.terminate();
        resolve(event.data);
      };
      worker.onerror = (event) => reject(new Error(event.message));
    });
    worker.postMessage({ task: 'grams',
      texts: Array.from(document.getElementsByClassName('grams'), (e) => e.textContent) });
  }
  return grams;
}

export const text = new ProtocolText();
export const index = new EntryIndex();

// When an entry was, in the page's one form of time: its time of day where the
// context tells it, else its tick count.
export const timeText = (entry) =>
  (index.clock && index.clock[entry] ? timeOfDay(index.clock[entry]) : clock(index.time[entry]));

// The run an entry belongs to. With context each process has runs of its own,
// which may overlap: the index has the run of every entry.
export function runOf(entry) {
  if (index.run) return index.run[entry];
  return lastAtMost(runs.length, (k) => runs[k][Run.FirstEntry], entry);
}

