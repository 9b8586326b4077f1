// Tables of the summary's figures.
import { count } from '../common.js';
import { element } from '../dom.js';
import { VirtualList } from '../vlist.js';

// Rows up to which a table is drawn whole; a longer one draws only the rows in view.
const WHOLE_ROWS = 200;
const ROW_HEIGHT = 24;

function cellOf(cell, tag) {
  const td = element(tag);
  if (cell instanceof Node) td.append(cell);
  else if (typeof cell === 'number') {
    td.className = 'number';
    td.textContent = count(cell);
  } else td.textContent = cell;
  return td;
}

// A table of `n` rows, cellsOf(k) the cells of row k (as table() takes them):
// whole when short, else drawn only where visible, each column as wide as the
// longest text among its first and last rows.
export function longTable(head, cellsOf, n, className) {
  if (n <= WHOLE_ROWS) return table(head, Array.from({ length: n }, (_, k) => cellsOf(k)), className);
  const sample = [...Array.from({ length: 100 }, (_, k) => k), ...Array.from({ length: 100 }, (_, k) => n - 1 - k)];
  const widths = head.map((title, c) => Math.max(title.length, ...sample.map((k) => {
    const cell = cellsOf(k)[c];
    return (cell instanceof Node ? cell.textContent : typeof cell === 'number' ? count(cell) : String(cell)).length;
  })));
  const template = widths.map((w) => (w + 2) + 'ch').join(' ');
  const box = element('div', 'long-table' + (className ? ' ' + className : ''));
  const headRow = element('div', 'long-head');
  headRow.style.gridTemplateColumns = template;
  for (const h of head) headRow.append(element('span', '', h));
  box.append(headRow, element('p', 'hint', count(n) + ' rows'));
  const list = new VirtualList(box, {
    rowHeight: ROW_HEIGHT,
    render: (k) => {
      const row = element('div', 'long-row');
      row.style.gridTemplateColumns = template;
      for (const cell of cellsOf(k)) row.append(cellOf(cell, 'span'));
      return row;
    },
  });
  list.root.style.height = '20rem';
  list.root.style.width = 'calc(' + widths.reduce((a, b) => a + b + 2, 0) + 'ch + 1rem)';
  list.setCount(n);
  return box;
}

// Cells are texts, numbers (grouped, right-aligned) or elements.
export function table(head, rows, className) {
  const t = element('table', className);
  const headRow = element('tr');
  for (const h of head) headRow.append(element('th', '', h));
  t.append(element('thead'));
  t.tHead.append(headRow);
  const body = element('tbody');
  for (const cells of rows) {
    const tr = element('tr');
    for (const cell of cells) tr.append(cellOf(cell, 'td'));
    body.append(tr);
  }
  t.append(body);
  return t;
}

export function titled(parent, title, content) {
  const div = element('div');
  div.append(element('h3', '', title), content);
  parent.append(div);
}
