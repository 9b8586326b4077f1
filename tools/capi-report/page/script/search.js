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
  const count = Math.max(1, Math.min(4, (navigator.hardwareConcurrency || 2) - 1));
  for (let w = 0; w < count; w++) workers.push(startWorker());
  await shared(mine, chunks.length,
    (c) => ({ task: 'search', text: text.elements[c].textContent, firstLine: chunks[c][Chunk.FirstLine], query: lower }),
    (c, lines) => {
      results[c] = lines;
      take();
      if (performance.now() - shown > 150 && mine === generation) {
        shown = performance.now();
        change({ hits, searchProgress: taken / chunks.length });
      }
    });
  if (mine !== generation) return;
  const decoded = await searchReadouts(lower, mine);
  if (mine !== generation) return;
  stop();
  change({ hits: merged(hits, decoded), searched: true, searchProgress: 1 });
}

// Hands the tasks 0 to n - 1 to the workers, the next to each that is done, until
// all are done or another search begins.
function shared(mine, n, task, done) {
  let next = 0;
  return Promise.all(workers.map((worker) => new Promise((resolve) => {
    const ask = () => {
      if (mine !== generation || next === n) {
        resolve();
        return;
      }
      const k = next++;
      worker.onmessage = (event) => {
        done(k, event.data);
        ask();
      };
      worker.postMessage(task(k));
    };
    ask();
  })));
}

// The entries whose readouts hold the query, in order.
async function searchReadouts(query, mine) {
  const blocks = readoutTexts();
  const entries = new Set();
  await shared(mine, blocks.length, (b) => ({ task: 'readouts', text: blocks[b], query }), (b, lines) => {
    for (const line of lines) entries.add(index.entryOfLine(line));
  });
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
