// The problems, by kind: errors in red and warnings in amber, each linked to its
// record. Problems of one text shape are one row with their count, their first
// and last line, which opens to each of them.
import { Problem, ProblemGroup, Summary, Totals } from 'page-layout';
import { count, plural } from '../common.js';
import { problemKinds, summary } from '../data.js';
import { element, lineLink } from '../dom.js';
import { VirtualList } from '../vlist.js';

// Rows of a kind up to which its list is drawn whole.
const WHOLE_ROWS = 100;
const ROW_HEIGHT = 40;  // two lines: a problem's text is never cut

const severityClass = (severity) => (severity === 'error' ? 'bad' : 'warn');

function problemRow(tag, className, line, severity, text) {
  const row = element(tag, (severity === 'error' ? 'bad-item' : 'warn-item') + className);
  row.append(lineLink(line), ' ', element('span', severityClass(severity), severity), ' ' + text);
  return row;
}

// The list of one kind: a row for each group, the rows of an open group's
// problems after it, and a hint where the summary lists fewer than there are.
class KindList {
  constructor(details, title, groups, members, more) {
    this.details = details;
    this.title = title;
    this.groups = groups;  // the groups' entries in the summary's problemGroups
    this.members = members;  // group -> its problems that the summary lists
    this.more = more;
    this.opened = new Set();
    this.draw();
  }

  // [group, -1] for a group's row, [group, k] for its k-th problem, null for the hint.
  rows() {
    const rows = [];
    for (const g of this.groups) {
      rows.push([g, -1]);
      if (this.opened.has(g)) this.members.get(g).forEach((p, k) => rows.push([g, k]));
    }
    if (this.more > 0) rows.push(null);
    return rows;
  }

  row(at, tag) {
    const r = this.layout[at];
    if (r === null) {
      return element(tag, 'hint', 'and ' + count(this.more) +
        ' more: the full protocol shows them all with \u201cproblems only\u201d');
    }
    const [g, k] = r;
    if (k >= 0) {
      const p = this.members.get(g)[k];
      return problemRow(tag, ' member', p[Problem.Line], p[Problem.Severity], p[Problem.Text]);
    }
    const group = summary[Summary.ProblemGroups][g];
    const n = group[ProblemGroup.Count];
    const severity = group[ProblemGroup.Severity];
    if (n === 1) {
      return problemRow(tag, '', group[ProblemGroup.FirstLine], severity, group[ProblemGroup.Text]);
    }
    const row = element(tag, (severity === 'error' ? 'bad-item' : 'warn-item') + ' group');
    const toggle = element('button', 'toggle', (this.opened.has(g) ? '\u25be ' : '\u25b8 ') + count(n) + ' \u00d7');
    toggle.type = 'button';
    toggle.setAttribute('aria-expanded', String(this.opened.has(g)));
    toggle.addEventListener('click', () => {
      if (this.opened.has(g)) this.opened.delete(g);
      else this.opened.add(g);
      this.draw();
    });
    row.append(toggle, ' ', lineLink(group[ProblemGroup.FirstLine]), ' ',
      element('span', severityClass(severity), severity), ' ' + group[ProblemGroup.Text] + ', the last at ',
      lineLink(group[ProblemGroup.LastLine]));
    return row;
  }

  draw() {
    this.layout = this.rows();
    if (this.layout.length <= WHOLE_ROWS) {
      const items = element('ul');
      for (let at = 0; at < this.layout.length; at++) items.append(this.row(at, 'li'));
      if (this.view) {
        this.view.root.remove();
        this.view = null;
      }
      if (this.items) this.items.replaceWith(items);
      else this.details.append(items);
      this.items = items;
      return;
    }
    // Many: only the rows in view are drawn.
    if (!this.view) {
      if (this.items) this.items.remove();
      this.items = null;
      this.view = new VirtualList(this.details, { rowHeight: ROW_HEIGHT, render: (at) => this.row(at, 'div'),
        label: this.title });
      this.view.root.classList.add('problem-rows');
    }
    this.view.setCount(this.layout.length);
    this.view.refresh();
  }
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
  const members = new Map(groups.map((g, k) => [k, []]));
  for (const p of summary[Summary.Problems]) members.get(p[Problem.Group]).push(p);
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
    list.append(details);
    const mine = groupsOf.get(kind);
    const shown = mine.reduce((sum, g) => sum + groups[g][ProblemGroup.Count], 0);
    new KindList(details, title, mine, members, errors + warnings - shown);
  }
}

export default { id: 'problems', title: 'Problems', draw };
