// The problems, by kind: errors in red and warnings in amber, each linked to its record.
import { Problem, Summary, Totals } from 'page-layout';
import { count, plural } from '../common.js';
import { problemKinds, summary } from '../data.js';
import { element, lineLink } from '../dom.js';
import { VirtualList } from '../vlist.js';

// Problems of a kind up to which its list is drawn whole.
const WHOLE_ROWS = 100;
const ROW_HEIGHT = 40;  // two lines: a problem's text is never cut

function draw(section) {
  const list = element('div');
  list.id = 'problem-list';
  section.append(list);
  const totals = summary[Summary.ProblemTotals];
  const kinds = problemKinds.filter(([kind]) => totals[kind]);
  if (kinds.length === 0) {
    list.append(element('p', 'good', 'none'));
    return;
  }
  const byKind = new Map(kinds.map(([kind]) => [kind, []]));
  for (const p of summary[Summary.Problems]) byKind.get(p[Problem.Kind]).push(p);
  // Errors before warnings.
  kinds.sort(([a], [b]) => Number(totals[b][Totals.Errors] > 0) - Number(totals[a][Totals.Errors] > 0));
  for (const [kind, title] of kinds) {
    const errors = totals[kind][Totals.Errors];
    const warnings = totals[kind][Totals.Warnings];
    const details = element('details', 'problems ' + (errors ? 'error' : 'warning'));
    details.dataset.kind = kind;
    details.open = true;
    const parts = [];
    if (errors) parts.push(plural(errors, 'error', 'errors'));
    if (warnings) parts.push(plural(warnings, 'warning', 'warnings'));
    details.append(element('summary', '', title + ': ' + parts.join(', ')));
    const listed = byKind.get(kind);
    const more = errors + warnings - listed.length;
    const item = (k, tag) => {
      if (k === listed.length) {
        return element(tag, 'hint', 'and ' + count(more) +
          ' more: the full protocol shows them all with \u201cproblems only\u201d');
      }
      const p = listed[k];
      const row = element(tag, p[Problem.Severity] === 'error' ? 'bad-item' : 'warn-item');
      row.append(lineLink(p[Problem.Line]), ' ',
        element('span', p[Problem.Severity] === 'error' ? 'bad' : 'warn', p[Problem.Severity]),
        ' ' + p[Problem.Text]);
      return row;
    };
    const rows = listed.length + (more > 0 ? 1 : 0);
    list.append(details);
    if (rows <= WHOLE_ROWS) {
      const items = element('ul');
      for (let k = 0; k < rows; k++) items.append(item(k, 'li'));
      details.append(items);
      continue;
    }
    // Many: only the rows in view are drawn.
    const view = new VirtualList(details, { rowHeight: ROW_HEIGHT, render: (k) => item(k, 'div'),
      label: title });
    view.root.classList.add('problem-rows');
    view.setCount(rows);
  }
}

export default { id: 'problems', title: 'Problems', draw };
