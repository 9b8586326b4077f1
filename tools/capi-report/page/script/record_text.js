// What the page reads out of a record's lines: its parameters and their values.
import { bytes, count } from './common.js';
import { index, meaning, text } from './data.js';
import { fileOf, lineText, severalFiles } from './lines.js';
import { readoutsNow } from './readouts.js';

// The record's lines without the empty ones after it (at most MOST_LINES: a
// record has a few dozen, the empty lines after the last may be many).
const MOST_LINES = 1000;
const recordEnd = (entry) => Math.min(index.endLine(entry), index.line[entry] + MOST_LINES);

// The lines if their chunk is at hand, else undefined (and it is fetched).
export function recordLinesNow(entry) {
  const lines = [];
  for (let line = index.line[entry]; line < recordEnd(entry); line++) {
    const t = text.lineNow(line);
    if (t === undefined) return undefined;
    lines.push(t);
  }
  while (lines.length > 1 && lines[lines.length - 1] === '') lines.pop();
  return lines;
}

export async function recordLines(entry) {
  await text.lines(index.line[entry], recordEnd(entry));
  return recordLinesNow(entry);
}

// "  Name      = value" -> [name, value]; null for other lines.
export function parameterOf(line) {
  const m = /^ {2,3}(\S+) +=(?: (.*))?$/.exec(line);
  return m ? [m[1], m[2] || ''] : null;
}

// The parameters whose readouts a message's short text shows, with the word
// before them ('' for none); a party number by its first part, the digits.
const BRIEF_READOUTS = new Map([
  ['CalledPartyNumber', 'Called'], ['CallingPartyNumber', 'Calling'], ['ConnectedNumber', 'Connected'],
  ['InfoNumber', ''], ['InfoElement', ''], ['FacilityRequestParameter', ''],
  ['FacilityIndicationParameter', ''], ['FacilityConfirmationParameter', ''], ['NCPI', ''],
]);

// The values of a message that tell most, as a short text; undefined until its
// text and its readouts are at hand.
export function briefOf(entry) {
  const lines = recordLinesNow(entry);
  const readouts = readoutsNow(entry);
  if (!lines || !readouts) return undefined;
  if (index.isData(entry)) return dataBrief(lines);
  if (index.isCall(entry)) return callBrief(lines);
  const parts = [];
  lines.slice(1).forEach((line, k) => {
    const p = parameterOf(line);
    if (!p) return;
    const [name, value] = p;
    const decoded = readouts.get(index.line[entry] + 1 + k);
    if (value.includes('[')) parts.push(name + ' ' + value.slice(value.indexOf('[')));
    else if (decoded && BRIEF_READOUTS.has(name)) {
      const word = BRIEF_READOUTS.get(name);
      // A facility's parameter, read out, names its selector itself.
      if (name.startsWith('Facility') && parts[parts.length - 1] === readouts.get(index.line[entry] + k)) parts.pop();
      parts.push(word ? word + ' ' + decoded.split(' (')[0] : decoded);
    } else if (name === 'Info' && value === '0x0') return;
    else if (['Info', 'Reason', 'Reason_B3', 'Reject', 'CIPValue'].includes(name) &&
      !(name === 'Reject' && value === '0x0')) {
      const m = meaning(name, value);
      parts.push(name + ' ' + value + (m ? ' ' + m : ''));
    } else if (name === 'FacilitySelector' && decoded) parts.push(decoded);
    else if (name === 'DataHandle') parts.push('DataHandle ' + value);
    else if (name === 'DataLength' && /^0x/.test(value)) parts.push(parseInt(value, 16) + ' bytes');
    else if (name === 'Controller/PLCI/NCCI' && /^0x[0-9a-f]{5,}$/.test(value)) parts.push('NCCI ' + value);
  });
  return parts.join(' \u00b7 ');
}

// A call record: its result, and what it means where it is not 0.
function callBrief(lines) {
  const m = /: (0x[0-9A-F]+)/.exec(lines[0]);
  if (!m || m[1] === '0x0000') return '';
  const value = '0x' + m[1].slice(2).toLowerCase().replace(/^0+(?=.)/, '');
  return m[1] + ' ' + meaning('Result', value);
}

// A DATA_B3 message: its DataHandle, the bytes, what went wrong.
function dataBrief(lines) {
  const values = new Map();
  for (const line of lines.slice(1)) {
    const p = parameterOf(line);
    if (p) values.set(p[0], p[1]);
  }
  const parts = [];
  if (values.has('DataHandle')) parts.push('DataHandle ' + values.get('DataHandle'));
  const length = values.get('DataLength');
  if (length && /^0x/.test(length)) parts.push(bytes(parseInt(length, 16)));
  const info = values.get('Info');
  if (info && info !== '0x0') parts.push('Info ' + info + ' ' + meaning('Info', info));
  for (const [name, value] of values) if (value.includes('[')) parts.push(name + ' ' + value.slice(value.indexOf('[')));
  return parts.join(' \u00b7 ');
}

// The records as text to paste into a bug report: at most MOST_SAVED of them. Of
// several files, a note before the records of each file says where they are.
export const MOST_SAVED = 100000;
export async function recordsText(entries) {
  const parts = [];
  let file;
  for (const entry of entries.subarray(0, MOST_SAVED)) {
    if (severalFiles && fileOf(index.line[entry]) !== file) {
      file = fileOf(index.line[entry]);
      parts.push('(from ' + lineText(index.line[entry]) + ')');
    }
    parts.push((await text.lines(index.line[entry], index.endLine(entry))).join('\r\n'));
  }
  if (entries.length > MOST_SAVED) {
    parts.push('(' + count(entries.length - MOST_SAVED) +
      ' more records are not saved: choose fewer with the filters)');
  }
  return parts.join('\r\n') + '\r\n';
}
