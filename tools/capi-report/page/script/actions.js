// What a click, a key or a link asks of the page, as changes of its state.
import { Connection } from 'page-layout';
import { lowerBound } from './common.js';
import { connections, index } from './data.js';
import { change, state } from './state.js';

// Chooses an entry: its record beside, marked where it is shown.
export function select(entry, from) {
  if (!index.ready || entry < 0 || entry >= index.count) return;
  change({ selected: entry, from });
}

// The flow of one connection, an entry of it chosen (its first by default).
export function showConnection(k, entry) {
  if (!index.ready) return;
  change({ flowMode: 'connection', flowConnection: k });
  select(entry === undefined ? connections[k][Connection.FirstEntry] : entry, 'call');
  document.getElementById('flow').scrollIntoView({ block: 'start' });
}

export function showAllConnections() {
  change({ flowMode: 'all' });
}

// Moves to the next or the previous record that the search found.
export function step(direction) {
  const hits = state.hits;
  if (hits.length === 0) return;
  let k = lowerBound(hits, state.selected + (direction > 0 ? 1 : 0));
  if (direction < 0) k -= 1;
  k = (k + hits.length) % hits.length;
  select(hits[k], 'search');
}
