// The problems, by kind: errors in red and warnings in amber, each linked to its
// record. Problems of one text shape are one entry with their count, their first
// and last line, and each of them within it.
import { Problem, ProblemGroup, Summary, Totals } from 'page-layout';
import { count, plural } from '../common.js';
import { problemKinds, summary } from '../data.js';
import { element, lineLink } from '../dom.js';

const severityClass = (severity) => (severity === 'error' ? 'bad' : 'warn');

function problemItem(line, severity, text) {
  const item = element('li', severity === 'error' ? 'bad-item' : 'warn-item');
  item.append(lineLink(line), ' ', element('span', severityClass(severity), severity), ' ' + text);
  return item;
}

// A group of several: "line 120 error 29 × TEXT, the last at line 450", opened to
// each of its problems that the summary lists.
function groupItem(group, members) {
  const n = group[ProblemGroup.Count];
  const severity = group[ProblemGroup.Severity];
  const item = element('li', (severity === 'error' ? 'bad-item' : 'warn-item') + ' group');
  const details = element('details');
  const head = element('summary');
  head.append(lineLink(group[ProblemGroup.FirstLine]), ' ',
    element('span', severityClass(severity), severity), ' ' + count(n) + ' \u00d7 ' +
    group[ProblemGroup.Text] + ', the last at ', lineLink(group[ProblemGroup.LastLine]));
  const list = element('ul');
  for (const p of members) list.append(problemItem(p[Problem.Line], p[Problem.Severity], p[Problem.Text]));
  if (members.length < n) {
    list.append(element('li', 'hint', 'and ' + count(n - members.length) +
      ' more: the full protocol shows them all with \u201cproblems only\u201d'));
  }
  details.append(head, list);
  item.append(details);
  return item;
}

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
  const groups = summary[Summary.ProblemGroups];
  const members = groups.map(() => []);
  for (const p of summary[Summary.Problems]) members[p[Problem.Group]].push(p);
  const groupsOf = new Map(kinds.map(([kind]) => [kind, []]));
  groups.forEach((g, k) => groupsOf.get(g[ProblemGroup.Kind])?.push(k));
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
    let shown = 0;
    for (const k of groupsOf.get(kind)) {
      const g = groups[k];
      shown += g[ProblemGroup.Count];
      items.append(g[ProblemGroup.Count] === 1
        ? problemItem(g[ProblemGroup.FirstLine], g[ProblemGroup.Severity], g[ProblemGroup.Text])
        : groupItem(g, members[k]));
    }
    if (shown < errors + warnings) {
      items.append(element('li', 'hint', 'and ' + count(errors + warnings - shown) +
        ' more: the full protocol shows them all with \u201cproblems only\u201d'));
    }
    details.append(items);
    list.append(details);
  }
}

export default { id: 'problems', title: 'Problems', draw };
