(function () {
  'use strict';

  const data = JSON.parse(document.getElementById('report-data').textContent);
  const entries = data.entries;
  const names = data.names;
  const connections = data.connections;
  const LINE = 17;  // px, as #viewer's line-height
  const MAX_SPACE = 8000000;  // px; taller content is scrolled at a scale

  const $ = (selector) => document.querySelector(selector);
  const pad = (text, width) => (text.length >= width ? text : text + ' '.repeat(width - text.length));
  const dec = (value, width) => String(value).padStart(width, '0');
  const hex = (value, width) => value.toString(16).padStart(width || 0, '0');
  const esc = (text) =>
    text.replace(/[&<>"]/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' })[c]);

  // Entries are positional arrays: CallEntry, MessageEntry and UnparsedEntry (the
  // constants above, from the page's data layout).
  const isCall = (e) => e[Entry.Kind] === EntryKind.Call;
  const isMessage = (e) => e[Entry.Kind] === EntryKind.Message;
  const isUnparsed = (e) => e[Entry.Kind] === EntryKind.Unparsed;
  const hasFlag = (e, flag) => (e[Entry.Flags] & flag) !== 0;
  const entryName = (e) =>
    isCall(e) ? names[e[CallEntry.Name]] : isMessage(e) ? names[e[MessageEntry.Name]] : '';
  const timeOf = (e) => e[MessageEntry.Time];

  function meaning(parameter, value) {
    const table = data.explain[parameter];
    if (!table || !/^0x[0-9a-f]+$/.test(value)) return '';
    return table[parseInt(value, 16)] || '';
  }

  function paramOf(e, wanted) {
    for (const p of e[MessageEntry.Params]) {
      if (names[p[Pair.Name]] === wanted && !Array.isArray(p[Pair.Value])) return p[Pair.Value];
    }
    return null;
  }

  function applIdOf(e) {
    if (isMessage(e)) return e[MessageEntry.ApplId];
    if (isCall(e)) {
      for (const value of e[CallEntry.Values]) {
        if (names[value[Pair.Name]] === 'ApplID') return Number(value[Pair.Value]);
      }
    }
    return -1;
  }

  // ---- the text of an entry, line by line: [text, class, note] -------------------

  // A call record drawn by its form (CallForms, from the parser's table): the values
  // stand in the order of the fields that store one.
  function callLines(e) {
    const name = names[e[CallEntry.Name]];
    const fields = CallForms[name] || [];
    const values = e[CallEntry.Values].map((v) => v[Pair.Value]);
    const lines = [];
    let next = 0;
    if (fields.length && fields[0][1] === 'outcome') {
      lines.push([name + ': ' + (values.length ? values[next++] : ''), 'head']);
    } else {
      const result = e[CallEntry.Result];
      const note = result ? meaning('Result', '0x' + hex(result)) : '';
      lines.push([name + ': 0x' + hex(result || 0, 4).toUpperCase(), 'head', note]);
    }
    let label = null;  // a label line is drawn once the value after it is there
    for (const [key, form] of fields) {
      if (form === 'outcome') continue;
      if (form === 'label') {
        label = key;
        continue;
      }
      if (next === values.length) break;
      if (label !== null) lines.push([label]);
      label = null;
      const value = values[next++];
      if (form === 'quoted') {
        for (const text of ('"' + value + '"').split('\n')) lines.push([text]);
      } else if (form === 'profile') {
        lines.push([value]);
      } else {
        lines.push([key + ' ' + value]);
      }
    }
    return lines;
  }

  function paramLine(name, value, depth) {
    const text = ' '.repeat(depth + 1) + pad(name, 32 - depth) + ' = ' + value;
    // Only the decoder's notes hold '[': every other such byte is shown in hex.
    return [text, value.indexOf('[') >= 0 ? 'mark' : '', meaning(name, value)];
  }

  function messageLines(e) {
    const lines = [[
      pad(names[e[MessageEntry.Name]], 26) + ' ID=' + dec(e[MessageEntry.ApplId], 3) + ' #0x' +
        hex(e[MessageEntry.Number], 4) + ' LEN=' + dec(e[MessageEntry.Length], 4) + '     ' +
        timeOf(e),
      'head',
    ]];
    for (const p of e[MessageEntry.Params]) {
      const value = p[Pair.Value];
      if (Array.isArray(value)) {
        lines.push(['  ' + names[p[Pair.Name]]]);
        for (const m of value) lines.push(paramLine(names[m[Pair.Name]], m[Pair.Value], 2));
      } else {
        lines.push(paramLine(names[p[Pair.Name]], value, 1));
      }
    }
    return lines;
  }

  function linesOf(e) {
    const lines =
      isUnparsed(e) ? [[e[UnparsedEntry.Text]]] : isCall(e) ? callLines(e) : messageLines(e);
    if (hasFlag(e, EntryFlag.Incomplete)) {
      lines.push(['(the record ends here, before all its lines)', 'mark']);
    }
    return lines;
  }

  function lineCount(e) {
    if (!isMessage(e)) return linesOf(e).length;
    let n = 1;
    for (const p of e[MessageEntry.Params]) {
      n += Array.isArray(p[Pair.Value]) ? 1 + p[Pair.Value].length : 1;
    }
    return n + (hasFlag(e, EntryFlag.Incomplete) ? 1 : 0);
  }

  // ---- the full protocol: filtered, rendered as it scrolls ---------------------------

  const viewer = $('#viewer');
  const space = $('#viewer-space');
  const counts = new Int32Array(entries.length);
  const applIds = new Int32Array(entries.length);
  entries.forEach((e, i) => {
    counts[i] = lineCount(e) + 1;  // and the empty line before the next record
    applIds[i] = applIdOf(e);
  });
  let order = new Int32Array(0);  // entry indices shown, ascending
  let tops = new Float64Array(1);  // tops[k]: first line of order[k]
  let scale = 1;  // content px per scrolled px
  let virtualTop = 0;  // content px at the top of the viewer
  let target = -1;
  let pending = false;

  function layout() {
    tops = new Float64Array(order.length + 1);
    for (let k = 0; k < order.length; k++) tops[k + 1] = tops[k] + counts[order[k]];
    const total = tops[order.length] * LINE;
    const height = Math.min(total, MAX_SPACE);
    space.style.height = height + 'px';
    const view = viewer.clientHeight;
    scale = total > height && height > view ? (total - view) / (height - view) : 1;
    virtualTop = Math.min(virtualTop, Math.max(0, total - view));
    render();
  }

  // Index k of the last entry in order whose top is at or above line y.
  function entryAtLine(y) {
    let low = 0;
    let high = order.length - 1;
    while (low < high) {
      const mid = (low + high + 1) >> 1;
      if (tops[mid] <= y) low = mid;
      else high = mid - 1;
    }
    return low;
  }

  function render() {
    pending = false;
    const scrollTop = viewer.scrollTop;
    // A scroll of its own (scroll bar, keys) moves the content by its scale; the
    // wheel and the jumps set virtualTop exactly.
    if (Math.abs(scrollTop - virtualTop / scale) >= 1) virtualTop = scrollTop * scale;
    const top = virtualTop;
    const bottom = top + viewer.clientHeight + 4 * LINE;
    const parts = [];
    if (order.length) {
      for (let k = entryAtLine(top / LINE); k < order.length && tops[k] * LINE < bottom; k++) {
        parts.push(entryElement(order[k], scrollTop + tops[k] * LINE - top));
      }
    }
    space.replaceChildren(...parts);
  }

  function entryElement(i, y) {
    const e = entries[i];
    const div = document.createElement('div');
    div.className =
      'entry' + (isUnparsed(e) ? ' unparsed' : '') +
      (hasFlag(e, EntryFlag.Problem) ? ' problem' : '') + (i === target ? ' target' : '');
    div.id = 'entry-' + i;
    div.style.top = y + 'px';
    let html = '';
    linesOf(e).forEach(([line, style, note], k) => {
      const text = esc(line);
      html += '<span class="ln">' + (e[Entry.Line] + k) + '</span>' +
        (style ? '<span class="' + style + '">' + text + '</span>' : text) +
        (note ? '<span class="note">  \u2190 ' + esc(note) + '</span>' : '') + '\n';
    });
    div.innerHTML = html;
    return div;
  }

  // Scales content px to scrolled px, and back where the scroll bar is coarser.
  function scrollTo(y) {
    const total = tops[order.length] * LINE;
    virtualTop = Math.max(0, Math.min(y, total - viewer.clientHeight));
    viewer.scrollTop = virtualTop / scale;
    render();
  }

  viewer.addEventListener('wheel', (event) => {
    if (scale === 1 || event.ctrlKey) return;
    event.preventDefault();
    const unit = event.deltaMode === 1 ? LINE : event.deltaMode === 2 ? viewer.clientHeight : 1;
    scrollTo(virtualTop + event.deltaY * unit);
  }, { passive: false });

  viewer.addEventListener('scroll', () => {
    if (!pending) {
      pending = true;
      requestAnimationFrame(render);
    }
  });
  window.addEventListener('resize', layout);

  const filterApplId = $('#filter-applid');
  const filterConnection = $('#filter-connection');
  const filterName = $('#filter-name');
  const filterProblems = $('#filter-problems');
  const UNPARSED = '(lines of no record)';

  function applyFilters() {
    const applId = filterApplId.value === '' ? null : Number(filterApplId.value);
    const connection = filterConnection.value === '' ? null : Number(filterConnection.value);
    const name = filterName.value;
    const problems = filterProblems.checked;
    const shown = [];
    for (let i = 0; i < entries.length; i++) {
      const e = entries[i];
      if (applId !== null && applIds[i] !== applId) continue;
      if (connection !== null && e[Entry.Connection] !== connection) continue;
      if (name !== '' && (name === UNPARSED ? !isUnparsed(e) : entryName(e) !== name)) continue;
      if (problems && !hasFlag(e, EntryFlag.Problem) && !isUnparsed(e)) continue;
      shown.push(i);
    }
    order = Int32Array.from(shown);
    $('#filter-count').textContent = shown.length + ' of ' + entries.length + ' entries';
    layout();
  }

  function addOptions(select, options) {
    for (const [value, text] of options) {
      const option = document.createElement('option');
      option.value = value;
      option.textContent = text;
      select.append(option);
    }
  }

  function fillFilters() {
    const ids = [...new Set(applIds)].filter((id) => id >= 0).sort((a, b) => a - b);
    addOptions(filterApplId, ids.map((id) => [String(id), String(id)]));
    addOptions(filterConnection, connections.map((c, k) => [String(k), connectionTitle(c)]));
    const seen = new Set();
    let unparsed = false;
    for (const e of entries) {
      if (isUnparsed(e)) unparsed = true;
      else seen.add(entryName(e));
    }
    const options = [...seen].sort().map((n) => [n, n]);
    if (unparsed) options.push([UNPARSED, UNPARSED]);
    addOptions(filterName, options);
    for (const select of [filterApplId, filterConnection, filterName, filterProblems]) {
      select.addEventListener('change', applyFilters);
    }
  }

  function clearFilters() {
    filterApplId.value = '';
    filterConnection.value = '';
    filterName.value = '';
    filterProblems.checked = false;
  }

  // Scrolls the full protocol to entry i and marks it.
  function showEntry(i) {
    let k = indexInOrder(i);
    if (k < 0) {
      clearFilters();
      applyFilters();
      k = indexInOrder(i);
    }
    target = i;
    $('#protocol').scrollIntoView({ block: 'start' });
    scrollTo(tops[k] * LINE - LINE);
    viewer.focus({ preventScroll: true });
  }

  function indexInOrder(i) {
    let low = 0;
    let high = order.length - 1;
    while (low <= high) {
      const mid = (low + high) >> 1;
      if (order[mid] === i) return mid;
      if (order[mid] < i) low = mid + 1;
      else high = mid - 1;
    }
    return -1;
  }

  // ---- connections as sequence diagrams --------------------------------------------

  const address = (c, plci, ncci) =>
    '0x' + hex(((ncci * 65536) + (plci << 8) + c[Connection.Controller]));

  function connectionTitle(c) {
    const title = 'ApplID ' + c[Connection.ApplId] + ' \u00b7 Controller ' + c[Connection.Controller];
    if (c[Connection.ControllerLevel]) return title;
    const plci = c[Connection.Plci];
    return title + ' \u00b7 PLCI ' + (plci ? address(c, plci, 0) : 'none');
  }

  function toCapi(name) {
    if (/_(REQ|RESP)$/.test(name)) return true;
    const unknown = /^UNKNOWN_0x[0-9a-f]{2}_0x([0-9a-f]{2})$/.exec(name);
    if (!unknown) return false;
    const row = parseInt(unknown[1], 16) & 3;  // REQ 0, CONF 1, IND 2, RESP 3
    return row === 0 || row === 3;
  }

  function element(tag, className, text) {
    const node = document.createElement(tag);
    if (className) node.className = className;
    if (text !== undefined) node.textContent = text;
    return node;
  }

  function arrowDetail(e, i) {
    const parts = [];
    const name = entryName(e);
    for (const parameter of ['Info', 'Reason', 'Reason_B3', 'CIPValue']) {
      const value = paramOf(e, parameter);
      if (value === null || (parameter === 'Info' && value === '0x0')) continue;
      const text = meaning(parameter, value);
      parts.push(parameter + ' ' + value + (text ? ' ' + text : ''));
    }
    const where = paramOf(e, 'Controller/PLCI/NCCI');
    if (where && /^0x[0-9a-f]+$/.test(where) && parseInt(where, 16) > 0xffff) {
      parts.push('NCCI ' + where);
    }
    if (name.startsWith('DATA_B3_')) {
      const length = paramOf(e, 'DataLength');
      if (length) parts.push(parseInt(length, 16) + ' bytes');
    }
    if (parts.length === 0 && data.problems[i]) parts.push(data.problems[i]);
    return parts.join(' \u00b7 ');
  }

  function arrowRow(i) {
    const e = entries[i];
    const name = entryName(e);
    const row = element('div', 'row ' + (toCapi(name) ? 'to-capi' : 'to-app') +
      (hasFlag(e, EntryFlag.Problem) ? ' failed' : ''));
    row.dataset.entry = i;
    row.title = data.problems[i] || 'show the block';
    row.append(element('span', 'time', timeOf(e)));
    const arrow = element('span', 'arrow');
    arrow.append(element('span', 'label', name), element('span', 'detail', arrowDetail(e, i)));
    row.append(arrow);
    return row;
  }

  function foldRows(c, fold) {
    const begin = fold[Fold.Begin];
    const end = fold[Fold.End];
    const failures = fold[Fold.Failures];
    const messages = c[Connection.Messages];
    const first = entries[messages[begin]];
    const last = entries[messages[end - 1]];
    const row = element('div', 'row fold' + (failures ? ' failed' : ''));
    row.title = 'show the folded messages';
    row.append(element('span', 'time', timeOf(first)));
    const arrow = element('span', 'arrow');
    let detail = fold[Fold.BytesSent] + ' bytes sent \u00b7 ' + fold[Fold.BytesReceived] +
      ' bytes received \u00b7 until ' + timeOf(last);
    if (failures) detail += ' \u00b7 ' + failures + ' with problems';
    arrow.append(element('span', 'label', 'DATA_B3 \u00d7 ' + (end - begin)),
      element('span', 'detail', detail));
    row.append(arrow);
    const folded = element('div', 'folded');
    folded.hidden = true;
    row.addEventListener('click', () => {
      if (!folded.firstChild) {
        for (let k = begin; k < end; k++) folded.append(arrowRow(messages[k]));
      }
      folded.hidden = !folded.hidden;
    });
    return [row, folded];
  }

  function diagram(c) {
    const root = element('div', 'diagram');
    const lanes = element('div', 'lanes');
    lanes.append(element('span', 'app', 'Application ' + c[Connection.ApplId]),
      element('span', 'capi', 'CAPI'));
    root.append(lanes);
    for (const row of c[Connection.Rows]) {
      if (typeof row === 'number') root.append(arrowRow(c[Connection.Messages][row]));
      else root.append(...foldRows(c, row));
    }
    return root;
  }

  function outcome(c) {
    if (c[Connection.ControllerLevel]) return '';
    const reason = c[Connection.Reason];
    if (reason === null) return 'not cleared in this protocol';
    const value = '0x' + hex(reason);
    const text = meaning('Reason', value);
    return 'cleared: Reason ' + value + (text ? ' ' + text : '');
  }

  function fillConnections() {
    const list = $('#connection-list');
    if (!connections.length) {
      list.append(element('p', 'hint', 'No message blocks with a Controller/PLCI/NCCI.'));
      return;
    }
    const openAll = connections.length <= 40;
    connections.forEach((c, k) => {
      const details = element('details', 'connection' + (c[Connection.Failed] ? ' failed' : ''));
      details.dataset.connection = k;
      const summary = element('summary');
      const messages = c[Connection.Messages];
      const nccis = c[Connection.Nccis];
      const first = entries[messages[0]];
      const last = entries[messages[messages.length - 1]];
      let title = connectionTitle(c);
      if (nccis.length) {
        title += ' \u00b7 NCCI ' + nccis.map((n) => address(c, c[Connection.Plci], n)).join(', ');
      }
      title += ' \u00b7 ' + timeOf(first) + ' \u2013 ' + timeOf(last) + ' \u00b7 ' +
        messages.length + (messages.length === 1 ? ' message ' : ' messages ');
      summary.append(element('strong', '', title), element('span', 'outcome', outcome(c)));
      details.append(summary);
      const draw = () => {
        if (details.open && !details.dataset.drawn) {
          details.dataset.drawn = '1';
          details.append(diagram(c));
        }
      };
      details.addEventListener('toggle', draw);
      list.append(details);
      if (openAll) {
        details.open = true;
        draw();
      }
    });
  }

  // ---- links from everywhere -------------------------------------------------------

  document.addEventListener('click', (event) => {
    const link = event.target.closest('[data-entry],[data-filter-name],[data-filter-applid]');
    if (!link) return;
    event.preventDefault();
    if (link.dataset.entry !== undefined) {
      showEntry(Number(link.dataset.entry));
      return;
    }
    clearFilters();
    if (link.dataset.filterName !== undefined) filterName.value = link.dataset.filterName;
    if (link.dataset.filterApplid !== undefined) filterApplId.value = link.dataset.filterApplid;
    applyFilters();
    $('#protocol').scrollIntoView({ block: 'start' });
  });

  fillConnections();
  fillFilters();
  applyFilters();
})();
