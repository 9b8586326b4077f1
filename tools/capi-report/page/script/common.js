// Helpers of the page and its worker alike: numbers and times as the page writes
// them, binary search, and reading a compressed block. Nothing here touches the
// document.

const grouping = new Intl.NumberFormat('en-US');
export const count = (n) => grouping.format(n);
export const plural = (n, one, many) => count(n) + ' ' + (n === 1 ? one : many);
export const hex = (value, width) => value.toString(16).padStart(width || 0, '0');
const two = (n) => String(n).padStart(2, '0');

// A time as the message blocks write it: hours:minutes:seconds:hundredths.
export function clock(hundredths) {
  const s = Math.floor(hundredths / 100);
  return two(Math.floor(s / 3600)) + ':' + two(Math.floor(s / 60) % 60) + ':' + two(s % 60) + ':' +
    two(hundredths % 100);
}

// A time of day from the writers' context, in milliseconds + 1: "07:08:09.123".
export function timeOfDay(clockPlusOne) {
  const ms = clockPlusOne - 1;
  return two(Math.floor(ms / 3600000)) + ':' + two(Math.floor(ms / 60000) % 60) + ':' +
    two(Math.floor(ms / 1000) % 60) + '.' + String(ms % 1000).padStart(3, '0');
}

// A span of time: "0.42 s", "3 min 5.20 s", "1 h 2 min 3.00 s".
export function span(hundredths) {
  const h = Math.floor(hundredths / 360000);
  const m = Math.floor(hundredths / 6000) % 60;
  const s = (hundredths % 6000) / 100;
  if (h > 0) return h + ' h ' + m + ' min ' + s.toFixed(2) + ' s';
  if (m > 0) return m + ' min ' + s.toFixed(2) + ' s';
  return s.toFixed(2) + ' s';
}

// A span known to the millisecond: "350 ms" below a second, else as span().
export const spanOfMs = (ms) => (ms < 1000 ? ms + ' ms' : span(Math.round(ms / 10)));

// What a call took: "15 \u00b5s", "1.25 ms", "2.50 s", "3 min 5.20 s".
export function took(us) {
  if (us < 1000) return us + ' \u00b5s';
  if (us < 1000000) return (us / 1000).toFixed(2) + ' ms';
  return span(Math.round(us / 10000));
}

// Reads "hh:mm:ss", "hh:mm:ss:hh" or "hh:mm:ss.hh" (hours of any width); NaN if not.
export function parseClock(text) {
  const m = /^\s*(\d+):(\d\d):(\d\d)(?:[:.](\d\d))?\s*$/.exec(text);
  if (!m) return NaN;
  return ((Number(m[1]) * 60 + Number(m[2])) * 60 + Number(m[3])) * 100 + Number(m[4] || 0);
}

// Reads a time of day, "hh:mm", "hh:mm:ss" or "hh:mm:ss.mmm" (fewer digits of
// the second's part count as tenths or hundredths), as milliseconds + 1 as the
// context columns have it; NaN if not. As the `end` of a range a time stands for
// its last millisecond: "09:17" for 09:17:59.999.
export function parseTimeOfDay(text, end = false) {
  const m = /^\s*(\d\d?):(\d\d)(?::(\d\d)(?:\.(\d{1,3}))?)?\s*$/.exec(text);
  if (!m || Number(m[1]) > 23 || Number(m[2]) > 59 || Number(m[3] || 0) > 59) return NaN;
  const fraction = m[4] || '';
  let ms = Number(fraction.padEnd(3, '0'));
  if (end) ms += m[3] === undefined ? 59999 : 10 ** (3 - fraction.length) - 1;
  return ((Number(m[1]) * 60 + Number(m[2])) * 60 + Number(m[3] || 0)) * 1000 + ms + 1;
}

export function bytes(n) {
  return n < 10000 ? plural(n, 'byte', 'bytes') : count(Math.round(n / 1024)) + ' KiB';
}

// The first place in the ascending array whose value is not below `value`.
export function lowerBound(array, value) {
  let low = 0;
  let high = array.length;
  while (low < high) {
    const mid = (low + high) >> 1;
    if (array[mid] < value) low = mid + 1;
    else high = mid;
  }
  return low;
}

// The last place whose key is at most `value` (0 when none is), keys ascending:
// key(k) of places 0 to n - 1.
export function lastAtMost(n, key, value) {
  let low = 0;
  let high = n - 1;
  while (low < high) {
    const mid = (low + high + 1) >> 1;
    if (key(mid) <= value) low = mid;
    else high = mid - 1;
  }
  return low;
}

// A compressed block of the page (base64 of raw deflate) as its bytes.
export async function inflateBase64(text) {
  const response = await fetch('data:application/octet-stream;base64,' + text);
  const stream = response.body.pipeThrough(new DecompressionStream('deflate-raw'));
  return new Uint8Array(await new Response(stream).arrayBuffer());
}
