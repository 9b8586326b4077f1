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

  // Entries: [0, line, flags, connection, name, result, [[key, value]...]] a call,
  // [1, line, flags, connection, name, applid, number, length, time, params] a message,
  // [2, line, flags, connection, text] a line of no record. flags: 1 problem, 2 incomplete.
  const isCall = (e) => e[0] === 0;
  const isMessage = (e) => e[0] === 1;
  const entryName = (e) => (e[0] === 2 ? '' : names[e[4]]);

  function meaning(parameter, value) {
    const table = data.explain[parameter];
    if (!table || !/^0x[0-9a-f]+$/.test(value)) return '';
    return table[parseInt(value, 16)] || '';
  }

  function paramOf(e, wanted) {
    for (const p of e[9]) {
      if (names[p[0]] === wanted && !Array.isArray(p[1])) return p[1];
    }
    return null;
  }

  function applIdOf(e) {
    if (isMessage(e)) return e[5];
    if (isCall(e)) {
      for (const [key, value] of e[6]) if (names[key] === 'ApplID') return Number(value);
    }
    return -1;
  }

  // ---- the text of an entry, line by line: [text, class, note] -------------------

  function callLines(e) {
    const name = names[e[4]];
    const lines = [];
    if (name === 'CAPI_INSTALLED') {
      lines.push(['CAPI_INSTALLED: ' + (e[6].length ? e[6][0][1] : ''), 'head']);
    } else {
      const result = '0x' + hex(e[5] || 0, 4).toUpperCase();
      const note = e[5] ? meaning('Result', '0x' + hex(e[5])) : '';
      lines.push([name + ': ' + result, 'head', note]);
    }
    for (const [k, value] of e[6]) {
      const key = names[k];
      if (key === 'Installed') continue;
      if ((key === 'Manufacturer' && name === 'CAPI_GET_MANUFACTURER') || key === 'SerialNumber') {
        for (const text of ('"' + value + '"').split('\n')) lines.push([text]);
      } else if (key === 'Profile') {
        lines.push(['Profile:'], [value]);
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
      pad(names[e[4]], 26) + ' ID=' + dec(e[5], 3) + ' #0x' + hex(e[6], 4) + ' LEN=' + dec(e[7], 4) +
        '     ' + e[8],
      'head',
    ]];
    for (const p of e[9]) {
      if (Array.isArray(p[1])) {
        lines.push(['  ' + names[p[0]]]);
        for (const m of p[1]) lines.push(paramLine(names[m[0]], m[1], 2));
      } else {
        lines.push(paramLine(names[p[0]], p[1], 1));
      }
    }
    return lines;
  }

  function linesOf(e) {
    const lines = e[0] === 2 ? [[e[4]]] : isCall(e) ? callLines(e) : messageLines(e);
    if (e[2] & 2) lines.push(['(the record ends here, before all its lines)', 'mark']);
    return lines;
  }

  function lineCount(e) {
    if (!isMessage(e)) return linesOf(e).length;
    let n = 1;
    for (const p of e[9]) n += Array.isArray(p[1]) ? 1 + p[1].length : 1;
    return n + (e[2] & 2 ? 1 : 0);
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
      'entry' + (e[0] === 2 ? ' unparsed' : '') + (e[2] & 1 ? ' problem' : '') +
      (i === target ? ' target' : '');
    div.id = 'entry-' + i;
    div.style.top = y + 'px';
    let html = '';
    linesOf(e).forEach((line, k) => {
      const text = esc(line[0]);
      html += '<span class="ln">' + (e[1] + k) + '</span>' +
        (line[1] ? '<span class="' + line[1] + '">' + text + '</span>' : text) +
        (line[2] ? '<span class="note">  \u2190 ' + esc(line[2]) + '</span>' : '') + '\n';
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
      if (connection !== null && e[3] !== connection) continue;
      if (name !== '' && (name === UNPARSED ? e[0] !== 2 : entryName(e) !== name)) continue;
      if (problems && !(e[2] & 1) && e[0] !== 2) continue;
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
      if (e[0] === 2) unparsed = true;
      else seen.add(names[e[4]]);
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

  const address = (c, plci, ncci) => '0x' + hex(((ncci * 65536) + (plci << 8) + c.c));

  function connectionTitle(c) {
    if (c.k) return 'ApplID ' + c.a + ' \u00b7 Controller ' + c.c;
    return 'ApplID ' + c.a + ' \u00b7 Controller ' + c.c + ' \u00b7 PLCI ' +
      (c.p ? address(c, c.p, 0) : 'none');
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
    const name = names[e[4]];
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
    const name = names[e[4]];
    const row = element('div', 'row ' + (toCapi(name) ? 'to-capi' : 'to-app') +
      (e[2] & 1 ? ' failed' : ''));
    row.dataset.entry = i;
    row.title = data.problems[i] || 'show the block';
    row.append(element('span', 'time', e[8]));
    const arrow = element('span', 'arrow');
    arrow.append(element('span', 'label', name), element('span', 'detail', arrowDetail(e, i)));
    row.append(arrow);
    return row;
  }

  function foldRows(c, fold) {
    const [begin, end, sent, received, failures] = fold;
    const first = entries[c.m[begin]];
    const last = entries[c.m[end - 1]];
    const row = element('div', 'row fold' + (failures ? ' failed' : ''));
    row.title = 'show the folded messages';
    row.append(element('span', 'time', first[8]));
    const arrow = element('span', 'arrow');
    let detail = sent + ' bytes sent \u00b7 ' + received + ' bytes received \u00b7 until ' + last[8];
    if (failures) detail += ' \u00b7 ' + failures + ' with problems';
    arrow.append(element('span', 'label', 'DATA_B3 \u00d7 ' + (end - begin)),
      element('span', 'detail', detail));
    row.append(arrow);
    const folded = element('div', 'folded');
    folded.hidden = true;
    row.addEventListener('click', () => {
      if (!folded.firstChild) {
        for (let k = begin; k < end; k++) folded.append(arrowRow(c.m[k]));
      }
      folded.hidden = !folded.hidden;
    });
    return [row, folded];
  }

  function diagram(c) {
    const root = element('div', 'diagram');
    const lanes = element('div', 'lanes');
    lanes.append(element('span', 'app', 'Application ' + c.a), element('span', 'capi', 'CAPI'));
    root.append(lanes);
    for (const row of c.rows) {
      if (typeof row === 'number') root.append(arrowRow(c.m[row]));
      else root.append(...foldRows(c, row));
    }
    return root;
  }

  function outcome(c) {
    if (c.k) return '';
    if (c.r === null) return 'not cleared in this protocol';
    const value = '0x' + hex(c.r);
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
      const details = element('details', 'connection' + (c.f ? ' failed' : ''));
      details.dataset.connection = k;
      const summary = element('summary');
      const first = entries[c.m[0]];
      const last = entries[c.m[c.m.length - 1]];
      let title = connectionTitle(c);
      if (c.n.length) title += ' \u00b7 NCCI ' + c.n.map((n) => address(c, c.p, n)).join(', ');
      title += ' \u00b7 ' + first[8] + ' \u2013 ' + last[8] + ' \u00b7 ' + c.m.length +
        (c.m.length === 1 ? ' message ' : ' messages ');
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
