// The search over the whole text, a chunk at a time in a few workers, then over
// what the parameters were read out as: the entries that hold the query, in
// order, as they are found (state.hits).
import { Chunk } from 'page-layout';
import { index, startWorker, text } from './data.js';
import { readoutTexts } from './readouts.js';
import { change } from './state.js';

let generation = 0;
let workers = [];

function stop() {
  for (const worker of workers) worker.terminate();
  workers = [];
}

export async function runSearch(query) {
  const mine = ++generation;
  stop();
  const lower = query.toLowerCase();
  const hits = [];
  change({ query: lower, hits, searched: lower === '', searchProgress: 0 });
  if (lower === '') return;
  const chunks = text.chunks;
  const results = new Array(chunks.length);
  let next = 0;
  let taken = 0;  // chunks whose hits are in hits
  let shown = performance.now();
  const take = () => {
    while (taken < chunks.length && results[taken] !== undefined) {
      let last = hits.length ? hits[hits.length - 1] : -1;
      for (const line of results[taken]) {
        const entry = index.entryOfLine(line);
        if (entry !== last) hits.push(entry);
        last = entry;
      }
      results[taken++] = null;
    }
  };
  const work = (worker) => new Promise((resolve) => {
    const ask = () => {
      if (mine !== generation || next === chunks.length) {
        resolve();
        return;
      }
      const c = next++;
      worker.onmessage = (event) => {
        results[c] = event.data;
        take();
        if (performance.now() - shown > 150 && mine === generation) {
          shown = performance.now();
          change({ hits, searchProgress: taken / chunks.length });
        }
        ask();
      };
      worker.postMessage({ task: 'search', text: text.elements[c].textContent,
        firstLine: chunks[c][Chunk.FirstLine], query: lower });
    };
    ask();
  });
  const count = Math.max(1, Math.min(4, (navigator.hardwareConcurrency || 2) - 1));
  for (let w = 0; w < count; w++) workers.push(startWorker());
  await Promise.all(workers.map(work));
  if (mine !== generation) return;
  const decoded = await searchReadouts(lower, mine);
  if (mine !== generation) return;
  stop();
  change({ hits: merged(hits, decoded), searched: true, searchProgress: 1 });
}

// The entries whose readouts hold the query, in order.
async function searchReadouts(query, mine) {
  const blocks = readoutTexts();
  const entries = new Set();
  let next = 0;
  const work = (worker) => new Promise((resolve) => {
    const ask = () => {
      if (mine !== generation || next === blocks.length) {
        resolve();
        return;
      }
      const b = next++;
      worker.onmessage = (event) => {
        for (const line of event.data) entries.add(index.entryOfLine(line));
        ask();
      };
      worker.postMessage({ task: 'readouts', text: blocks[b], query });
    };
    ask();
  });
  await Promise.all(workers.map(work));
  return [...entries].sort((a, b) => a - b);
}

// Two ascending lists of entries as one, each entry once.
function merged(a, b) {
  const out = [];
  let i = 0;
  let j = 0;
  while (i < a.length || j < b.length) {
    const next = j === b.length || (i < a.length && a[i] <= b[j]) ? a[i++] : b[j++];
    if (out[out.length - 1] !== next) out.push(next);
  }
  return out;
}
