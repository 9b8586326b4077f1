// The search over the whole text, a chunk at a time in a few workers: the
// entries that hold the query, or whose lines show a meaning that holds it, in
// order, as they are found (state.hits). The chunks whose search index lacks a
// trigram of the query are passed over.
import { Chunk, Explained, Summary } from 'page-layout';
import { hex } from './common.js';
import { index, searchIndexes, startWorker, summary, text } from './data.js';
import { select } from './actions.js';
import { chunksToSearch } from './grams.js';
import { change } from './state.js';

let generation = 0;
let workers = [];

function stop() {
  for (const worker of workers) worker.terminate();
  workers = [];
}

// The values whose meaning, as the page shows it beside them, holds the query:
// [parameter, "0x3490"].
function shownValues(query) {
  const out = [];
  for (const [parameter, values] of Object.entries(summary[Summary.Explain])) {
    for (const [value, explained] of Object.entries(values)) {
      if (explained[Explained.Meaning].toLowerCase().includes(query)) out.push([parameter, '0x' + hex(Number(value))]);
    }
  }
  return out;
}

// `go`: the first hit is chosen as soon as it is found.
export async function runSearch(query, { go = false } = {}) {
  const mine = ++generation;
  stop();
  const lower = query.toLowerCase();
  const hits = [];
  change({ query: lower, hits, searched: lower === '', searchProgress: 0 });
  if (lower === '') return;
  const shown = shownValues(lower);
  const grams = await searchIndexes();
  if (mine !== generation) return;
  const todo = chunksToSearch(lower, grams, text.chunks.length);
  const results = new Array(todo.length);
  let next = 0;
  let taken = 0;  // of todo, whose hits are in hits
  let told = performance.now();
  const take = () => {
    while (taken < todo.length && results[taken] !== undefined) {
      let last = hits.length ? hits[hits.length - 1] : -1;
      for (const line of results[taken]) {
        const entry = index.entryOfLine(line);
        if (entry !== last) hits.push(entry);
        last = entry;
      }
      results[taken++] = null;
    }
    if (go && hits.length) {
      go = false;
      select(hits[0], 'search');
    }
  };
  const work = (worker) => new Promise((resolve) => {
    const ask = () => {
      if (mine !== generation || next === todo.length) {
        resolve();
        return;
      }
      const k = next++;
      const c = todo[k];
      worker.onmessage = (event) => {
        results[k] = event.data;
        take();
        if (performance.now() - told > 150 && mine === generation) {
          told = performance.now();
          change({ hits, searchProgress: taken / todo.length });
        }
        ask();
      };
      worker.postMessage({ task: 'search', text: text.elements[c].textContent,
        firstLine: text.chunks[c][Chunk.FirstLine], query: lower, shown });
    };
    ask();
  });
  const count = Math.max(1, Math.min(4, (navigator.hardwareConcurrency || 2) - 1));
  for (let w = 0; w < Math.min(count, todo.length); w++) workers.push(startWorker());
  await Promise.all(workers.map(work));
  if (mine !== generation) return;
  stop();
  change({ hits, searched: true, searchProgress: 1 });
}
