// The page put together: the first screen at once, the rest once indexed.
import * as layout from 'page-layout';
import { Summary } from 'page-layout';
import { plural } from './common.js';
import { calls, connections, index, processes, runs, summary, text } from './data.js';
import { select, showConnection } from './actions.js';
import { $, element } from './dom.js';
import { lineOfPermalink, permalink, severalFiles } from './lines.js';
import { runSearch } from './search.js';
import { state, watch } from './state.js';
import { applyFilters, drawToolbar, toolbarReady } from './toolbar.js';
import { views } from './views/registry.js';

function facts() {
  $('#source-facts').textContent = '\u00b7 ' +
    (severalFiles ? plural(summary[Summary.Files].length, 'file', 'files') + ' \u00b7 ' : '') +
    plural(summary[Summary.Lines], 'line', 'lines') +
    ' \u00b7 ' + plural(summary[Summary.Calls] + summary[Summary.Messages], 'record', 'records') +
    ' \u00b7 ' + plural(calls.length, 'call', 'calls') + (runs.length > 1 ? ' \u00b7 ' + runs.length + ' runs' : '') +
    (processes.length ? ' \u00b7 ' + plural(processes.length, 'process', 'processes') : '');
}

// The sections and the navigation, from the registry of views.
function drawViews() {
  const nav = $('#nav');
  for (const view of views) {
    const section = element(view.aside ? 'aside' : 'section');
    section.id = view.aside ? 'detail' : view.id;
    if (view.aside) section.setAttribute('aria-label', 'the chosen record');
    section.append(element('h2', '', view.title));
    (view.aside ? $('.layout') : view.wide ? $('#wide') : $('main')).append(section);
    view.draw(section);
    if (view.aside) {
      section.append(resizer());
      continue;
    }
    const link = element('a', '', view.title);
    link.href = '#' + view.id;
    nav.append(link, ' ');
  }
}

// The record pane's edge: dragged or moved with the arrow keys, it sets the
// pane's width.
function resizer() {
  const edge = element('div', 'resizer');
  edge.tabIndex = 0;
  edge.setAttribute('role', 'separator');
  edge.setAttribute('aria-orientation', 'vertical');
  edge.setAttribute('aria-label', 'the width of the record pane');
  const setWidth = (px) => {
    const width = Math.max(240, Math.min(px, window.innerWidth - 320));
    document.documentElement.style.setProperty('--pane', width + 'px');
  };
  const width = () => $('#detail').getBoundingClientRect().width;
  edge.addEventListener('pointerdown', (event) => {
    event.preventDefault();
    edge.setPointerCapture(event.pointerId);
    const [startX, startWidth] = [event.clientX, width()];
    const move = (e) => setWidth(startWidth + startX - e.clientX);
    edge.addEventListener('pointermove', move);
    edge.addEventListener('pointerup', () => edge.removeEventListener('pointermove', move), { once: true });
  });
  edge.addEventListener('keydown', (event) => {
    const by = { ArrowLeft: 40, ArrowRight: -40 }[event.key];
    if (by === undefined) return;
    event.preventDefault();
    setWidth(width() + by);
  });
  return edge;
}

// Keeps what scrolls to a section, and the record beside, below the sticky header.
function measureHeader() {
  document.documentElement.style.setProperty('--header', $('#top').offsetHeight + 'px');
}

function followHash() {
  const line = lineOfPermalink(location.hash);
  if (line === undefined || !index.ready) return;
  const entry = index.entryOfLine(line);
  if (entry !== state.selected) select(entry, 'link');
}

function ready() {
  for (const view of views) view.ready?.();
  toolbarReady();
  // Every chosen record has its permalink.
  watch((patch) => {
    if (!('selected' in patch)) return;
    const hash = permalink(index.line[state.selected]);
    if (location.hash !== hash) history.pushState(null, '', hash);
  });
  window.addEventListener('popstate', followHash);
  window.addEventListener('hashchange', followHash);
  followHash();
  document.body.dataset.ready = '1';
}

function start() {
  measureHeader();
  new ResizeObserver(measureHeader).observe($('#top'));
  facts();
  drawViews();
  drawToolbar();
  document.addEventListener('click', (event) => {
    const link = event.target.closest('a[data-line]');
    if (!link || !index.ready) return;
    event.preventDefault();
    select(index.entryOfLine(Number(link.dataset.line)), 'link');
  });
  index.load((done) => {
    $('#filter-count').textContent = 'reading the index\u2026 ' + Math.round(done * 100) + '%';
  }).then(ready);
}

// The one handle that tests and tools use: the data, the state and the actions.
window.capiReport = {
  layout, summary, index, text, state, calls, connections, select, showConnection, applyFilters,
  search: runSearch,
  showLine: (line) => select(index.entryOfLine(line), 'link'),
  get flow() { return views.find((v) => v.id === 'flow').view; },
};

start();
