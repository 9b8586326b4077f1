// What the parameters of the records say, as capi-report read them out of their
// bytes: a compressed block for each block of the index, inflated when a line of
// it is needed, each a line "LINE<tab>TEXT" per parameter line read out.
import { Block, Summary } from 'page-layout';
import { inflateBase64, lastAtMost } from './common.js';
import { summary } from './data.js';

const elements = document.getElementsByClassName('readouts');
const blocks = summary[Summary.Blocks];
const cache = new Map();  // block -> Map(line -> text)
const loading = new Map();  // block -> promise
const listeners = [];

const blockOf = (entry) => lastAtMost(blocks.length, (k) => blocks[k][Block.FirstEntry], entry);

// "LINE\tTEXT\n" lines as a map of line to text.
export function parseReadouts(text) {
  const byLine = new Map();
  for (const line of text.split('\n')) {
    const tab = line.indexOf('\t');
    if (tab > 0) byLine.set(Number(line.slice(0, tab)), line.slice(tab + 1));
  }
  return byLine;
}

function load(block) {
  let promise = loading.get(block);
  if (!promise) {
    promise = inflateBase64(elements[block].textContent).then((bytes) => {
      cache.set(block, parseReadouts(new TextDecoder().decode(bytes)));
      loading.delete(block);
      for (const listener of listeners) listener(block);
    });
    loading.set(block, promise);
  }
  return promise;
}

// The readouts of the entry's block by line if they are at hand, else undefined
// (and they are fetched).
export function readoutsNow(entry) {
  if (elements.length === 0) return new Map();
  const block = blockOf(entry);
  const known = cache.get(block);
  if (known === undefined) load(block);
  return known;
}

export async function readoutsOf(entry) {
  if (elements.length === 0) return new Map();
  const block = blockOf(entry);
  if (!cache.has(block)) await load(block);
  return cache.get(block);
}

export const onReadouts = (listener) => listeners.push(listener);

// The texts of every block, for the search.
export const readoutTexts = () => Array.from(elements, (e) => e.textContent);
