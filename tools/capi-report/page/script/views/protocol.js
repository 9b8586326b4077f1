// The full protocol: every line of the file, or the lines of the entries the
// filters let through, each entry with the empty line after it; the search's
// hits marked.
import { count, lowerBound } from '../common.js';
import { index, failing, meaning, text } from '../data.js';
import { select } from '../actions.js';
import { element, save } from '../dom.js';
import { beginsFile, fileOf, lineNumber, longestFileName, severalFiles } from '../lines.js';
import { parameterOf, recordsText, MOST_SAVED } from '../record_text.js';
import { state, watch } from '../state.js';
import { VirtualList } from '../vlist.js';

class ProtocolViewer {
  constructor(parent) {
    this.all = true;
    this.shown = new Int32Array(0);  // entries, ascending, when filtered
    this.tops = new Uint32Array(1);  // tops[k]: first row of shown[k]
    this.list = new VirtualList(parent, {
      rowHeight: 17,
      label: 'protocol lines',
      render: (r) => this.row(r),
      open: (r) => select(this.entryOfRow(r), 'viewer'),
    });
    text.onLoaded(() => this.list.refresh());
  }

  changed(patch) {
    if ('shown' in patch) this.show();
    if ('query' in patch && !('shown' in patch)) this.list.refresh();
    if ('selected' in patch || 'shown' in patch) {
      if (state.from === 'viewer') this.list.refresh();
      else this.mark(state.selected);
    }
  }

  show() {
    const shown = state.shown;
    this.all = shown === null;
    this.shown = shown || new Int32Array(0);
    if (!this.all) {
      this.tops = new Uint32Array(shown.length + 1);
      for (let k = 0; k < shown.length; k++) {
        this.tops[k + 1] = this.tops[k] + index.endLine(shown[k]) - index.line[shown[k]];
      }
    }
    this.list.setCount(this.all ? text.lineCount : this.tops[shown.length]);
  }

  // The shown entry at row r and its line there.
  place(r) {
    if (this.all) return [index.entryOfLine(r + 1), r + 1];
    const k = Math.max(0, lowerBound(this.tops, r + 1) - 1);
    return [this.shown[k], index.line[this.shown[k]] + r - this.tops[k]];
  }

  entryOfRow(r) { return this.place(r)[0]; }

  rowOfEntry(entry) {
    if (this.all) return index.line[entry] - 1;
    const k = lowerBound(this.shown, entry);
    return k < this.shown.length && this.shown[k] === entry ? this.tops[k] : -1;
  }

  row(r) {
    const [entry, line] = this.place(r);
    const content = text.lineNow(line);
    const severity = index.severity(entry);
    const row = element('div', (line === index.line[entry] ? 'first' : '') +
      (index.isUnparsed(entry) ? ' unparsed' : '') + (severity ? ' ' + severity : '') +
      (entry === state.selected ? ' selected' : ''));
    row.dataset.line = line;
    row.append(element('span', 'ln', String(lineNumber(line))));
    // Of several files, the file at each record's first line and where it begins.
    if (severalFiles) {
      row.append(element('span', 'file', line === index.line[entry] || beginsFile(line) ? fileOf(line) : ''));
    }
    // With the writers' context, a column of who wrote each record.
    if (index.process) {
      const first = line === index.line[entry] && index.process[entry] !== 0;
      row.append(element('span', 'who', first ? index.process[entry] + ' ' + index.thread[entry] : ''));
    }
    if (content === undefined) {
      row.append(element('span', 'loading', '\u2026'));
      return row;
    }
    this.fill(row, content);
    const cut = text.cutLines.get(line);
    if (cut !== undefined) {
      row.append(element('span', 'note bad', '  \u2190 a line of ' + count(cut) + ' bytes, cut to its first ' +
        count(new TextEncoder().encode(content).length)));
    }
    const p = parameterOf(content);
    if (p) {
      const m = meaning(p[0], p[1]);
      if (m) row.append(element('span', 'note' + (failing(p[0], p[1]) ? ' bad' : ''), '  \u2190 ' + m));
      if (p[1].includes('[')) row.classList.add('mark');
    }
    return row;
  }

  // The line's text, the search's hits marked.
  fill(row, content) {
    const query = state.query;
    if (!query) {
      row.append(content);
      return;
    }
    const lower = content.toLowerCase();
    let at = 0;
    for (let hit = lower.indexOf(query); hit >= 0; hit = lower.indexOf(query, at)) {
      row.append(content.slice(at, hit), element('mark', '', content.slice(hit, hit + query.length)));
      at = hit + query.length;
    }
    row.append(content.slice(at));
  }

  mark(entry) {
    const r = entry < 0 ? -1 : this.rowOfEntry(entry);
    if (r >= 0) this.list.setActive(r);
    this.list.refresh();
  }
}

let viewer = null;

export default {
  id: 'protocol',
  title: 'Full protocol',
  draw(section) {
    const hint = element('p', 'hint', 'Every line of the ' + (severalFiles ? 'files, each named by its file at ' +
      'its records' : 'file') + '; the filters above choose the records shown. ');
    const button = element('button', '', 'Save the shown records as text');
    Object.assign(button, { type: 'button', id: 'export-protocol' });
    button.addEventListener('click', async () => {
      const entries = state.shown ||
        Int32Array.from({ length: Math.min(index.count, MOST_SAVED + 1) }, (_, i) => i);
      save('protocol.txt', await recordsText(entries), 'text/plain');
    });
    hint.append(button);
    const parent = element('div');
    parent.id = 'viewer';
    // The column of the files as wide as their longest name.
    if (severalFiles) parent.style.setProperty('--file-name', longestFileName() + 'ch');
    section.append(hint, parent);
    viewer = new ProtocolViewer(parent);
  },
  ready() {
    viewer.show();
    watch((patch) => viewer.changed(patch));
  },
  get view() { return viewer; },
};
