// The helpers that the page and its worker share.
import assert from 'node:assert/strict';
import { deflateRawSync } from 'node:zlib';
import { test } from 'node:test';
import {
  clock, inflateBase64, lastAtMost, lowerBound, parseClock, parseTimeOfDay, span, timeOfDay, took,
} from '../../../tools/capi-report/page/script/common.js';

test('times and spans as the page writes them', () => {
  const cases = [
    [clock(0), '00:00:00:00'], [clock(360000 * 27 + 6123), '27:01:01:23'],
    [timeOfDay(1), '00:00:00.000'], [timeOfDay(3723004 + 1), '01:02:03.004'],
    [span(42), '0.42 s'], [span(18520), '3 min 5.20 s'], [span(372300), '1 h 2 min 3.00 s'],
    [took(15), '15 \u00b5s'], [took(1250), '1.25 ms'], [took(2500000), '2.50 s'],
  ];
  for (const [shown, expected] of cases) assert.equal(shown, expected);
});

test('a typed time is read in each form, anything else is not', () => {
  assert.equal(parseClock('01:19:08'), 474800);
  assert.equal(parseClock(' 1:19:08:05 '), 474805);
  assert.equal(parseClock('101:00:00.50'), 36360050);
  for (const bad of ['', '1:2:3', '01:19', '01:19:08.5', 'x01:19:08']) assert.ok(Number.isNaN(parseClock(bad)), bad);
});

test('binary search at both ends and between equal values', () => {
  const values = [2, 4, 4, 4, 9];
  assert.deepEqual([0, 2, 3, 4, 9, 10].map((v) => lowerBound(values, v)), [0, 0, 1, 1, 4, 5]);
  const at = (v) => lastAtMost(values.length, (k) => values[k], v);
  assert.deepEqual([1, 2, 4, 5, 9, 99].map(at), [0, 0, 3, 3, 4, 4]);
});

test('a block of the page, base64 of raw deflate, reads back', async () => {
  const text = 'DATA_B3_IND '.repeat(5000);
  const block = deflateRawSync(Buffer.from(text)).toString('base64');
  assert.equal(new TextDecoder().decode(await inflateBase64(block)), text);
});

test('a typed time of day, as the start and as the end of a range', () => {
  const cases = [
    ['09:17:50', false, 33470000 + 1], ['09:17:50', true, 33470999 + 1],
    ['9:17', false, 33420000 + 1], ['09:17', true, 33479999 + 1],
    ['09:17:50.5', false, 33470500 + 1], ['09:17:50.5', true, 33470599 + 1],
    ['23:59:59.999', true, 86399999 + 1],
  ];
  for (const [typed, end, expected] of cases) assert.equal(parseTimeOfDay(typed, end), expected, typed);
  for (const bad of ['24:00', '09:60', '09:17:50.1234', '09:17:50:12', 'noon']) {
    assert.ok(Number.isNaN(parseTimeOfDay(bad)), bad);
  }
});
