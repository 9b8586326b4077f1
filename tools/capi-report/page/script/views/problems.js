// The problems, by kind: errors in red and warnings in amber, each linked to its record.
import { Problem, Summary, Totals } from 'page-layout';
import { count, plural } from '../common.js';
import { problemKinds, summary } from '../data.js';
import { element, lineLink } from '../dom.js';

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
    const items = element('ul');
    for (const p of byKind.get(kind)) {
      const item = element('li', p[Problem.Severity] === 'error' ? 'bad-item' : 'warn-item');
      item.append(lineLink(p[Problem.Line]), ' ',
        element('span', p[Problem.Severity] === 'error' ? 'bad' : 'warn', p[Problem.Severity]),
        ' ' + p[Problem.Text]);
      items.append(item);
    }
    const listed = byKind.get(kind).length;
    if (listed < errors + warnings) {
      items.append(element('li', 'hint', 'and ' + count(errors + warnings - listed) +
        ' more: the full protocol shows them all with \u201cproblems only\u201d'));
    }
    details.append(items);
    list.append(details);
  }
}

export default { id: 'problems', title: 'Problems', draw };
