// The page's worker: decodes the index, searches chunks of the text and the
// readouts.
import {
  Block, ContextColumn, ContextWidth, IndexColumn, IndexWidth, PatchWidth,
} from 'page-layout';
import { inflateBase64 } from './common.js';

// Reads a column of n values at `at`, as its byte planes, the low bytes first.
function read(bytes, at, width, n, target, first) {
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
}

async function index({ texts, patches, blocks, count, patchCount, contexts, contextFrom, runStarts }) {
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
    const bytes = await inflateBase64(texts[b]);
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
    const bytes = await inflateBase64(patches);
    const entries = new Uint32Array(patchCount);
    read(bytes, 0, PatchWidth.Entry, patchCount, entries, 0);
    const flags = PatchWidth.Entry * patchCount;
    for (let i = 0; i < patchCount; i++) out.flags[entries[i]] |= bytes[flags + i];
  }
  if (contextFrom !== undefined) {
    Object.assign(out, { process: new Uint32Array(count), thread: new Uint32Array(count),
      run: new Uint32Array(count), clock: new Uint32Array(count), took: new Uint32Array(count) });
    const context = [];
    context[ContextColumn.Process] = [ContextWidth.Process, out.process];
    context[ContextColumn.Thread] = [ContextWidth.Thread, out.thread];
    context[ContextColumn.Run] = [ContextWidth.Run, out.run];
    context[ContextColumn.Clock] = [ContextWidth.Clock, out.clock];
    context[ContextColumn.Took] = [ContextWidth.Took, out.took];
    for (let b = contextFrom; b < blocks.length; b++) {
      const bytes = await inflateBase64(contexts[b - contextFrom]);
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

// The chunks' search indexes, one after the other.
async function grams({ texts }) {
  const parts = await Promise.all(texts.map(inflateBase64));
  const out = new Uint8Array(parts.reduce((n, part) => n + part.length, 0));
  parts.reduce((at, part) => {
    out.set(part, at);
    return at + part.length;
  }, 0);
  postMessage(out, [out.buffer]);
}

// The lines of the chunk that hold the query, in any case, or show a meaning
// that holds it: `shown` lists them as [parameter, value] ("Reason", "0x3490"),
// each line "  Reason   = 0x3490" of the chunk one.
async function search({ text, firstLine, query, shown }) {
  const chunk = new TextDecoder().decode(await inflateBase64(text)).toLowerCase();
  const found = [];  // offsets in the chunk
  for (let at = chunk.indexOf(query); at >= 0; at = chunk.indexOf(query, at + 1)) found.push(at);
  for (const [parameter, value] of shown) {
    const tail = '= ' + value + '\n';
    const name = parameter.toLowerCase();
    for (let at = chunk.indexOf(tail); at >= 0; at = chunk.indexOf(tail, at + 1)) {
      const start = chunk.lastIndexOf('\n', at) + 1;
      if (chunk.slice(start, at).trim() === name && chunk.startsWith('  ', start)) found.push(at);
    }
  }
  if (shown.length) found.sort((a, b) => a - b);
  const lines = [];
  let line = firstLine;
  let counted = 0;
  for (const at of found) {
    for (let n = chunk.indexOf('\n', counted); n >= 0 && n < at; n = chunk.indexOf('\n', n + 1)) {
      line++;
      counted = n + 1;
    }
    if (lines[lines.length - 1] !== line) lines.push(line);
  }
  postMessage(Uint32Array.from(lines));
}

// The lines of a block of readouts ("LINE\tTEXT") whose text holds the query.
async function searchReadouts({ text, query }) {
  const lines = [];
  for (const row of new TextDecoder().decode(await inflateBase64(text)).split('\n')) {
    const tab = row.indexOf('\t');
    if (tab > 0 && row.slice(tab + 1).toLowerCase().includes(query)) lines.push(Number(row.slice(0, tab)));
  }
  postMessage(Uint32Array.from(lines));
}

onmessage = (event) => ({ index, grams, search, readouts: searchReadouts })[event.data.task](event.data);
