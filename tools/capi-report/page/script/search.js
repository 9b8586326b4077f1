// The search over the whole text, a chunk at a time in a few workers: the
// entries that hold the query, in order, as they are found (state.hits).
import { Chunk } from 'page-layout';
import { index, startWorker, text } from './data.js';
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
  stop();
  change({ hits, searched: true, searchProgress: 1 });
}
