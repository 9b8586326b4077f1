// Tables of the summary's figures.
import { count } from '../common.js';
import { element } from '../dom.js';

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
    for (const cell of cells) {
      const td = element('td');
      if (cell instanceof Node) td.append(cell);
      else if (typeof cell === 'number') {
        td.className = 'number';
        td.textContent = count(cell);
      } else td.textContent = cell;
      tr.append(td);
    }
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
