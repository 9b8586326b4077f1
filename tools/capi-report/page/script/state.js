// The page's state: what is chosen and what is shown. The views read it here and
// change it only through change(), which tells every watcher what changed.

export const state = {
  selected: -1,        // the entry whose record is shown beside
  from: '',            // the view it was chosen in ('link' for a permalink)
  shown: null,         // the entries the filters let through, ascending; null: all
  shownCalls: null,    // the calls they let through (indices of connections); null: all
  flowMode: 'all',     // the flow: 'all' connections or one 'connection'
  flowConnection: -1,  // the connection of the flow's own tab
  query: '',           // the search, in lower case
  hits: [],            // the entries it has found, ascending
  searched: true,      // whether the search has gone through the whole text
  searchProgress: 1,   // the part of the text it has gone through
};

const watchers = [];

// `watcher(patch)` is called after every change, with the changed fields.
export function watch(watcher) {
  watchers.push(watcher);
}

export function change(patch) {
  Object.assign(state, patch);
  for (const watcher of watchers) watcher(patch);
}
