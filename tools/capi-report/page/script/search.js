// The search over the whole text, a chunk at a time in a few workers: the
// entries that hold the query, or whose lines show a meaning that holds it, in
// order, as they are found (state.hits). The chunks whose search index lacks a
// trigram of the query are passed over. Then what the parameters were read out as
// is searched, and its hits join the others.
import { Chunk, Explained, Summary } from 'page-layout';
import { hex } from './common.js';
import { index, searchIndexes, startWorker, summary, text } from './data.js';
import { select } from './actions.js';
import { chunksToSearch } from './grams.js';
import { readoutTexts } from './readouts.js';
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
  const count = Math.max(1, Math.min(4, (navigator.hardwareConcurrency || 2) - 1));
  const blocks = readoutTexts();
  for (let w = 0; w < Math.min(count, Math.max(todo.length, blocks.length)); w++) workers.push(startWorker());
  await shared(mine, todo.length, (k) => ({ task: 'search', text: text.elements[todo[k]].textContent,
    firstLine: text.chunks[todo[k]][Chunk.FirstLine], query: lower, shown }), (k, lines) => {
    results[k] = lines;
    take();
    if (performance.now() - told > 150 && mine === generation) {
      told = performance.now();
      change({ hits, searchProgress: taken / todo.length });
    }
  });
  if (mine !== generation) return;
  const decoded = new Set();
  await shared(mine, blocks.length, (b) => ({ task: 'readouts', text: blocks[b], query: lower }), (b, lines) => {
    for (const line of lines) decoded.add(index.entryOfLine(line));
  });
  if (mine !== generation) return;
  stop();
  const all = merged(hits, [...decoded].sort((a, b) => a - b));
  if (go && all.length) select(all[0], 'search');
  change({ hits: all, searched: true, searchProgress: 1 });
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
