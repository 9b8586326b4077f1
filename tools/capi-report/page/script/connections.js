// How the page names and tells of a connection.
import { Connection } from 'page-layout';
import { bytes, clock, count, hex, span, spanOfMs, timeOfDay } from './common.js';
import { callTag, connections, meaning, processOfRun, runs, textOf } from './data.js';

export const plciText = (c) => '0x' + hex((c[Connection.Plci] << 8) + c[Connection.Controller]);

// When a connection began: its time of day if the context tells, else its tick count.
export const startText = (c) =>
  c[Connection.StartClock] ? timeOfDay(c[Connection.StartClock]) : clock(c[Connection.StartTime]);

const DAY_MS = 86400000;

// How long a connection lasted in milliseconds, from the times of day where the
// context tells them (to the millisecond), else from the tick counts (to 10 ms).
export function durationMs(c) {
  if (c[Connection.StartClock] && c[Connection.EndClock]) {
    return (c[Connection.EndClock] - c[Connection.StartClock] + DAY_MS) % DAY_MS;
  }
  return (c[Connection.EndTime] - c[Connection.StartTime]) * 10;
}

// "350 ms" for less than a second known to the millisecond, else "0.35 s", "1 min 2.00 s".
export function durationText(c) {
  return c[Connection.StartClock] ? spanOfMs(durationMs(c)) : span(Math.round(durationMs(c) / 10));
}

// In seconds, as the CSV has it: to the millisecond where it is known.
export const durationSeconds = (c) => (durationMs(c) / 1000).toFixed(c[Connection.StartClock] ? 3 : 2);

export function connectionTitle(k) {
  const c = connections[k];
  const process = processOfRun(c[Connection.Run]);
  const run = (runs.length > 1 ? ' run ' + (c[Connection.Run] + 1) : '') +
    (process !== undefined ? ' pid ' + process : '');
  if (c[Connection.Call] === 0) {
    return 'ApplID ' + c[Connection.ApplId] + ' \u00b7 Controller ' + c[Connection.Controller] + run;
  }
  let title = callTag(k) + run + ' ApplID ' + c[Connection.ApplId];
  title += ' \u00b7 PLCI ' + (c[Connection.Plci] ? plciText(c) : 'none');
  const way = textOf(c, Connection.Direction);
  if (way) title += ' \u00b7 ' + way;
  if (c[Connection.Calling] || c[Connection.Called]) {
    title += ' ' + (c[Connection.Calling] || '?') + ' \u2192 ' + (c[Connection.Called] || '?');
  }
  return title + ' \u00b7 ' + startText(c);
}

export function cipText(c) {
  const cip = c[Connection.Cip];
  if (cip === null) return '';
  return cip + ' ' + meaning('CIPValue', '0x' + hex(cip));
}

// What the flow tells of one connection below its ladder.
export function connectionFacts(k) {
  const c = connections[k];
  const parts = [textOf(c, Connection.OutcomeText) || 'controller'];
  parts.push('from ' + startText(c) + ' for ' + durationText(c));
  if (c[Connection.BytesSent] || c[Connection.BytesReceived]) {
    parts.push(bytes(c[Connection.BytesSent]) + ' sent, ' + bytes(c[Connection.BytesReceived]) + ' received');
    const seconds = (c[Connection.EndTime] - c[Connection.StartTime]) / 100;
    if (seconds > 0) {
      parts.push(count(Math.round((c[Connection.BytesSent] + c[Connection.BytesReceived]) / seconds)) + ' bytes/s');
    }
  }
  const blocks = c[Connection.MaxBDataBlocks];
  if (c[Connection.MostUnconfirmed] || c[Connection.MostUnanswered]) {
    parts.push('data blocks outstanding at most: ' + c[Connection.MostUnconfirmed] + ' sent, ' +
      c[Connection.MostUnanswered] + ' received' + (blocks === null ? '' : ', of maxBDataBlocks ' + blocks));
  }
  return parts.join(' \u00b7 ');
}
