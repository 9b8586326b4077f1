// Protocol text composed as the module lays it out, for the browser tests.

// The text form (CAPI_TEXT_FORM names the module the build writes from the
// project's own header and catalogue): the header's and the parameter lines' layout,
// the parameters of every message in their order.
import { pathToFileURL } from 'node:url';

const form = await import(pathToFileURL(process.env.CAPI_TEXT_FORM).href);

const two = (n) => String(n).padStart(2, '0');

export function clock(hundredths) {
  const s = Math.floor(hundredths / 100);
  return [Math.floor(s / 3600), Math.floor(s / 60) % 60, s % 60, hundredths % 100].map(two)
    .join(form.TIME_SEPARATOR);
}

// A message block: values by parameter name, the others empty or 0.
// The 64-bit module adds Data64 to DATA_B3_REQ and DATA_B3_IND when it is given.
export function block(name, applId, number, hundredths, values = {}) {
  const head = '\n' + name.padEnd(form.NAME_WIDTH) + form.APPL_ID +
    String(applId).padStart(form.APPL_ID_DIGITS, '0') + form.NUMBER +
    number.toString(16).padStart(form.NUMBER_DIGITS, '0') + form.LENGTH +
    '12'.padStart(form.LENGTH_DIGITS, '0') + form.BEFORE_TIME + clock(hundredths) + '\n';
  const layout = form.LAYOUTS[name];
  const params = values.Data64 === undefined ? layout : [...layout, 'Data64'];
  return head + params.map((p) => '  ' + p.padEnd(form.LINE_START - 2) + form.VALUE_MARK +
    (values[p] ?? (form.STRUCTS.has(p) ? form.DEFAULT : '0x0')) + '\n').join('');
}

export function call(name, result, applId) {
  return '\n' + name + ': 0x' + result.toString(16).toUpperCase().padStart(4, '0') + '\nApplID ' +
    applId + '\n';
}

export function register(applId, maxBDataBlocks = 7) {
  return '\nCAPI_REGISTER: 0x0000\nMessageBufferSize 3072\nmaxLogicalConnection 2\n' +
    'maxBDataBlocks ' + maxBDataBlocks + '\nmaxBDataLen 2048\nApplID ' + applId + '\n';
}

const hex = (n) => '0x' + n.toString(16);

// One incoming call of ApplID 1 on PLCI 0x101 with `pairs` DATA_B3_REQ and
// their CONF, a long silence before the clearing; then a second run whose time
// stamps start again, with the DATA_B3_CONF of a REQ of the first run.
export function dataProtocol(pairs) {
  const parts = [register(1, 7)];
  let t = 100;
  const plci = { 'Controller/PLCI/NCCI': '0x101' };
  const ncci = { 'Controller/PLCI/NCCI': '0x10101' };
  parts.push(block('DATA_B3_REQ', 1, 0x7777, 50, { ...ncci, DataHandle: '0x7777' }));
  parts.push(block('CONNECT_IND', 1, 0x8001, t, { ...plci, CIPValue: '0x2',
    CalledPartyNumber: '<81>5550100', CallingPartyNumber: '<01 80>0301234567' }));
  parts.push(block('CONNECT_RESP', 1, 0x8001, t += 2, plci));
  parts.push(block('CONNECT_ACTIVE_IND', 1, 0x8002, t += 1, plci));
  parts.push(block('CONNECT_ACTIVE_RESP', 1, 0x8002, t, plci));
  parts.push(block('CONNECT_B3_ACTIVE_IND', 1, 0x8003, t += 1, ncci));
  parts.push(block('CONNECT_B3_ACTIVE_RESP', 1, 0x8003, t, ncci));
  for (let k = 1; k <= pairs; k++) {
    const number = k & 0xffff;
    parts.push(block('DATA_B3_REQ', 1, number, t += 1, { ...ncci, Data: '0x412a30',
      DataLength: '0x100', DataHandle: hex(k & 0xffff) }));
    parts.push(block('DATA_B3_CONF', 1, number, t += 1, { ...ncci, DataHandle: hex(k & 0xffff) }));
  }
  parts.push(block('DISCONNECT_IND', 1, 0x8004, t += 1234, { ...plci, Reason: '0x3490' }));
  parts.push(block('DISCONNECT_RESP', 1, 0x8004, t += 1, plci));
  // The second run: the tick count began again.
  parts.push(block('LISTEN_REQ', 1, 0x10, 600, { 'Controller/PLCI/NCCI': '0x1' }));
  parts.push(block('DATA_B3_CONF', 1, 0x7777, 700, { ...ncci, DataHandle: '0x7777' }));
  parts.push(block('LISTEN_CONF', 1, 0x10, 701, { 'Controller/PLCI/NCCI': '0x1' }));
  return parts.join('').replace(/\n/g, '\r\n');
}

// A fax call whose contents capi-report reads out: a calling number that is not
// to be shown, the bearer, a ringing tone and a display from the network, DTMF
// digits, the T.30 NCPI; in its transfer a CAPI_PUT_MESSAGE refused and three
// DATA_B3_CONF with the same Info.
export function contentsProtocol() {
  const plci = { 'Controller/PLCI/NCCI': '0x101' };
  const ncci = { 'Controller/PLCI/NCCI': '0x10101' };
  const ncpi = '<80 25 00 00 00 00 02 00 03>ab1';
  const parts = [register(1),
    block('CONNECT_IND', 1, 0x8001, 100, { ...plci, CIPValue: '0x11', CalledPartyNumber: '<81>5550100',
      CallingPartyNumber: '<00 a3>', BC: '<90 90 a3>', HLC: '<91 84>' }),
    block('INFO_IND', 1, 0x8002, 101, { ...plci, InfoNumber: '0x8001' }),
    block('INFO_RESP', 1, 0x8002, 101, plci),
    block('CONNECT_RESP', 1, 0x8001, 102, plci).replace(/ {2}BProtocol .*\n/, '  BProtocol\n' +
      ['B1protocol', 'B2protocol', 'B3protocol'].map((p) => '   ' + p.padEnd(30) + ' = 0x4\n').join('') +
      ['B1configuration', 'B2configuration', 'B3configuration'].map((p) => '   ' + p.padEnd(30) + ' = default\n').join('')),
    block('CONNECT_ACTIVE_IND', 1, 0x8003, 103, plci),
    block('CONNECT_ACTIVE_RESP', 1, 0x8003, 103, plci),
    block('INFO_IND', 1, 0x8004, 104, { ...plci, InfoNumber: '0x28', InfoElement: 'Anna' }),
    block('INFO_RESP', 1, 0x8004, 104, plci),
    block('FACILITY_IND', 1, 0x8005, 105, { ...plci, FacilitySelector: '0x1', FacilityIndicationParameter: '42' }),
    block('FACILITY_RESP', 1, 0x8005, 105, { ...plci, FacilitySelector: '0x1' }),
    block('CONNECT_B3_IND', 1, 0x8006, 106, ncci),
    block('CONNECT_B3_RESP', 1, 0x8006, 106, ncci),
    block('CONNECT_B3_ACTIVE_IND', 1, 0x8007, 107, { ...ncci, NCPI: ncpi }),
    block('CONNECT_B3_ACTIVE_RESP', 1, 0x8007, 107, ncci)];
  for (let k = 1; k <= 3; k++) {
    parts.push(block('DATA_B3_REQ', 1, k, 108 + k, { ...ncci, DataLength: '0x100', DataHandle: hex(k) }));
    if (k === 2) parts.push(call('CAPI_PUT_MESSAGE', 0x1103, 1));
  }
  for (let k = 1; k <= 3; k++) {
    parts.push(block('DATA_B3_CONF', 1, k, 112 + k, { ...ncci, DataHandle: hex(k), Info: '0x1008' }));
  }
  parts.push(block('DISCONNECT_B3_IND', 1, 0x8008, 200, { ...ncci, NCPI: ncpi }),
    block('DISCONNECT_B3_RESP', 1, 0x8008, 200, ncci),
    block('DISCONNECT_IND', 1, 0x8009, 201, { ...plci, Reason: '0x3490' }),
    block('DISCONNECT_RESP', 1, 0x8009, 201, plci), call('CAPI_RELEASE', 0, 1));
  return parts.join('').replace(/\n/g, '\r\n');
}

// Foreign text: a byte order mark, a line of 30 MB, and a block that lost its
// last lines among the records of another writer.
export function foreignProtocol() {
  const ncci = { 'Controller/PLCI/NCCI': '0x10101' };
  const damaged = block('DATA_B3_IND', 2, 0x8009, 300, { ...ncci, Data: 'Hello 1<0d 0a>',
    DataLength: '0x9', DataHandle: '0x3' });
  return '\ufeff' + register(2) + 'x'.repeat(30 * 1024 * 1024) + '\n' +
    damaged.slice(0, damaged.indexOf('  DataLength')) + register(3) +
    block('DATA_B3_RESP', 2, 0x8009, 301, { ...ncci, DataHandle: '0x3' });
}

// A CAPI_GET_PROFILE of a null buffer: "Profile:" and one empty line.
export function nullProfileProtocol() {
  return (register(1) + '\nCAPI_GET_PROFILE: 0x0000\nController 1\nProfile:\n\n' +
    call('CAPI_RELEASE', 0, 1)).replace(/\n/g, '\r\n');
}

// A call as the 64-bit module writes it: the data blocks addressed by Data64, one
// dumped (TraceData 2), one out of reach.
export function data64Protocol() {
  const plci = { 'Controller/PLCI/NCCI': '0x101' };
  const ncci = { 'Controller/PLCI/NCCI': '0x10101' };
  const data = (name, number, t, handle, length, data64) => block(name, 1, number, t,
    { ...ncci, DataLength: length, DataHandle: handle, Data64: data64 });
  return [register(1),
    block('CONNECT_IND', 1, 0x8001, 100, { ...plci, CallingPartyNumber: '<01 80>0301234567' }),
    block('CONNECT_RESP', 1, 0x8001, 101, plci),
    block('CONNECT_B3_ACTIVE_IND', 1, 0x8002, 102, ncci),
    block('CONNECT_B3_ACTIVE_RESP', 1, 0x8002, 102, ncci),
    data('DATA_B3_IND', 0x8003, 103, '0x1', '0x9', 'Hello 1<0d 0a>'),
    block('DATA_B3_RESP', 1, 0x8003, 103, { ...ncci, DataHandle: '0x1' }),
    data('DATA_B3_REQ', 1, 104, '0x2', '0xc', 'Hello again<0a>'),
    block('DATA_B3_CONF', 1, 1, 104, { ...ncci, DataHandle: '0x2' }),
    data('DATA_B3_REQ', 2, 105, '0x3', '0x20', '[unreadable: 32 bytes at 0x1ffff00000000]'),
    block('DATA_B3_CONF', 1, 2, 105, { ...ncci, DataHandle: '0x3' }),
    block('DISCONNECT_IND', 1, 0x8004, 200, { ...plci, Reason: '0x3490' }),
    block('DISCONNECT_RESP', 1, 0x8004, 200, plci),
  ].join('').replace(/\n/g, '\r\n');
}

// Records with the context of their writers (the option TraceContext): the
// first line of a record ends with who wrote it, a call record's also with when
// the call began and what it took.
export function withContext(record, pid, tid, at, took) {
  const end = record.indexOf('\n', 1);
  const context = form.CONTEXT_OPEN + pid + form.CONTEXT_THREAD + tid +
    (at === undefined ? '' : ' ' + at + form.CONTEXT_TOOK + took + form.CONTEXT_TOOK_END) +
    form.CONTEXT_CLOSE;
  return record.slice(0, end) + context + record.slice(end);
}

// The local time of a tick count (hundredths) on 2024-05-06, when the system
// started at 09:00:00.
export function localTime(hundredths) {
  const ms = 9 * 3600000 + Math.round(hundredths * 10);
  const two = (n) => String(n).padStart(2, '0');
  return '2024-05-06 ' + two(Math.floor(ms / 3600000)) + ':' + two(Math.floor(ms / 60000) % 60) + ':' +
    two(Math.floor(ms / 1000) % 60) + '.' + String(ms % 1000).padStart(3, '0');
}

// Two processes at once: 1200 (ApplID 1, threads 11 and 12) answers an incoming
// call, 3400 (ApplID 2, thread 21) listens; one long CAPI_WAIT_FOR_SIGNAL, and
// CAPI_INSTALLED's outcome after another process's record.
export function contextProtocol() {
  const plci = { 'Controller/PLCI/NCCI': '0x101' };
  const ctrl = { 'Controller/PLCI/NCCI': '0x1' };
  // A call and the message it passed, traced as the call returns.
  const exchange = (pid, tid, t, took, name, applId, message) =>
    withContext(call(name, 0, applId), pid, tid, localTime(t) , took) +
    (message ? withContext(message, pid, tid) : '');
  return [
    withContext(register(1), 1200, 11, localTime(0), 120),
    withContext(register(2), 3400, 21, localTime(1), 95),
    exchange(1200, 11, 2, 40, 'CAPI_PUT_MESSAGE', 1, block('LISTEN_REQ', 1, 1, 2, ctrl)),
    withContext(call('CAPI_WAIT_FOR_SIGNAL', 0, 1), 1200, 12, localTime(3), 2500000),
    exchange(1200, 12, 253, 8, 'CAPI_GET_MESSAGE', 1, block('LISTEN_CONF', 1, 1, 253, ctrl)),
    exchange(3400, 21, 254, 35, 'CAPI_PUT_MESSAGE', 2, block('LISTEN_REQ', 2, 1, 254, ctrl)),
    exchange(3400, 21, 255, 9, 'CAPI_GET_MESSAGE', 2, block('LISTEN_CONF', 2, 1, 255, ctrl)),
    exchange(1200, 12, 300, 7, 'CAPI_GET_MESSAGE', 1, block('CONNECT_IND', 1, 0x8001, 300,
      { ...plci, CIPValue: '0x1', CallingPartyNumber: '<01 80>0301234567' })),
    exchange(1200, 11, 301, 30, 'CAPI_PUT_MESSAGE', 1, block('CONNECT_RESP', 1, 0x8001, 301, plci)),
    '\nCAPI_INSTALLED: ',
    exchange(1200, 12, 900, 6, 'CAPI_GET_MESSAGE', 1, block('DISCONNECT_IND', 1, 0x8002, 900,
      { ...plci, Reason: '0x3490' })),
    withContext('TRUE\n', 3400, 21, localTime(900), 3),
    exchange(1200, 11, 901, 25, 'CAPI_PUT_MESSAGE', 1, block('DISCONNECT_RESP', 1, 0x8002, 901, plci)),
    withContext(call('CAPI_RELEASE', 0, 1), 1200, 11, localTime(902), 210),
  ].join('').replace(/\n/g, '\r\n');
}

// Calls with long identifiers, for the call list: #1 incoming on PLCI 0x1f01 with
// 14- and 11-digit numbers, 6 min 12 s, cleared; #2 of ApplID 2, rejected (user
// busy); #3 outgoing, no PLCI; #4 incoming, cleared after 4 ms. With `context`
// ApplID 1 is of process 1200 and ApplID 2 of 3400, each message passed by a call
// (times of day from 09:00:00 at tick 0, see localTime).
export function callsProtocol({ context = false } = {}) {
  const at = (plci) => ({ 'Controller/PLCI/NCCI': plci });
  const events = [  // [hundredths, ApplID, message]
    [100, 1, block('CONNECT_IND', 1, 0x8001, 100, { ...at('0x1f01'), CIPValue: '0x10',
      CalledPartyNumber: '<81>55501009876', CallingPartyNumber: '<01 80>03012345678901' })],
    [101, 1, block('CONNECT_RESP', 1, 0x8001, 101, at('0x1f01'))],
    [200, 2, block('CONNECT_IND', 2, 0x8002, 200, { ...at('0x201'), CIPValue: '0x1',
      CallingPartyNumber: '<01 80>0307654321' })],
    [201, 2, block('CONNECT_RESP', 2, 0x8002, 201, { ...at('0x201'), Reject: '0x3' })],
    [202, 2, block('DISCONNECT_IND', 2, 0x8003, 202, { ...at('0x201'), Reason: '0x3490' })],
    [202, 2, block('DISCONNECT_RESP', 2, 0x8003, 202, at('0x201'))],
    [300, 1, block('CONNECT_REQ', 1, 2, 300, { ...at('0x1'), CIPValue: '0x1',
      CalledPartyNumber: '<80>0301234567' })],
    [301, 1, block('CONNECT_CONF', 1, 2, 301, { ...at('0x1'), Info: '0x2003' })],
    [400, 1, block('CONNECT_IND', 1, 0x8004, 400, { ...at('0x301'), CIPValue: '0x1',
      CallingPartyNumber: '<01 80>0305550000' })],
    [400.2, 1, block('CONNECT_RESP', 1, 0x8004, 400, at('0x301'))],
    [400.4, 1, block('DISCONNECT_IND', 1, 0x8005, 400, { ...at('0x301'), Reason: '0x3490' })],
    [400.5, 1, block('DISCONNECT_RESP', 1, 0x8005, 400, at('0x301'))],
    [37300, 1, block('DISCONNECT_IND', 1, 0x8006, 37300, { ...at('0x1f01'), Reason: '0x3490' })],
    [37301, 1, block('DISCONNECT_RESP', 1, 0x8006, 37301, at('0x1f01'))],
  ];
  const pid = (applId) => (applId === 1 ? 1200 : 3400);
  const parts = [1, 2].map((applId) => (context
    ? withContext(register(applId), pid(applId), 10 * applId, localTime(applId), 50) : register(applId)));
  for (const [t, applId, message] of events) {
    if (!context) {
      parts.push(message);
      continue;
    }
    const name = /_(REQ|RESP) /.test(message) ? 'CAPI_PUT_MESSAGE' : 'CAPI_GET_MESSAGE';
    parts.push(withContext(call(name, 0, applId), pid(applId), 10 * applId, localTime(t), 0),
      withContext(message, pid(applId), 10 * applId));
  }
  return parts.join('').replace(/\n/g, '\r\n');
}

// Two data transfers at the same time, ApplID 1 on PLCI 0x101 sending and
// ApplID 2 on PLCI 0x201 receiving, their messages one after the other; the
// third DATA_B3_REQ of ApplID 1 is confirmed with Info 0x300c.
export function concurrentDataProtocol() {
  const parts = [register(1), register(2)];
  let t = 100;
  for (const [applId, plci] of [[1, '0x101'], [2, '0x201']]) {
    const at = { 'Controller/PLCI/NCCI': plci };
    const b3 = { 'Controller/PLCI/NCCI': '0x1' + plci.slice(2).padStart(4, '0') };
    parts.push(block('CONNECT_IND', applId, 0x8000 + applId, t += 1, { ...at, CIPValue: '0x2' }),
      block('CONNECT_RESP', applId, 0x8000 + applId, t += 1, at),
      block('CONNECT_B3_ACTIVE_IND', applId, 0x8020 + applId, t += 1, b3),
      block('CONNECT_B3_ACTIVE_RESP', applId, 0x8020 + applId, t += 1, b3));
  }
  const ncci = (plci) => ({ 'Controller/PLCI/NCCI': '0x1' + plci.slice(2).padStart(4, '0') });
  for (let k = 1; k <= 4; k++) {
    parts.push(block('DATA_B3_REQ', 1, k, t += 1, { ...ncci('0x101'), DataLength: '0x100', DataHandle: hex(k) }),
      block('DATA_B3_IND', 2, 0x8100 + k, t += 1, { ...ncci('0x201'), DataLength: '0x80', DataHandle: hex(k) }),
      block('DATA_B3_CONF', 1, k, t += 1, { ...ncci('0x101'), DataHandle: hex(k), Info: k === 3 ? '0x300c' : '0x0' }),
      block('DATA_B3_RESP', 2, 0x8100 + k, t += 1, { ...ncci('0x201'), DataHandle: hex(k) }));
  }
  for (const [applId, plci] of [[1, '0x101'], [2, '0x201']]) {
    const at = { 'Controller/PLCI/NCCI': plci };
    parts.push(block('DISCONNECT_IND', applId, 0x8010 + applId, t += 1, { ...at, Reason: '0x3490' }),
      block('DISCONNECT_RESP', applId, 0x8010 + applId, t += 1, at));
  }
  return parts.join('').replace(/\n/g, '\r\n');
}
