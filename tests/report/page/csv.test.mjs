// CSV as spreadsheet programs read it.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { csvText } from '../../../tools/capi-report/page/script/csv.js';

test('each field as a spreadsheet reads it', () => {
  const cases = [
    ['0301234567', '0301234567'],
    [7, '7'],
    ['1,2', '"1,2"'],
    ['say "hi"', '"say ""hi"""'],
    ['x\ny', '"x\ny"'],
    // What a spreadsheet would run as a formula stays text.
    ['=HYPERLINK("http://x","y")', '"\'=HYPERLINK(""http://x"",""y"")"'],
    ['+49301234', '"\'+49301234"'],
    ['-1', '"\'-1"'],
    ['@SUM(A1)', '"\'@SUM(A1)"'],
    ['\t=1', '"\'\t=1"'],
    ['a=b', 'a=b'],
  ];
  for (const [value, expected] of cases) assert.equal(csvText(['h'], [[value]]), 'h\r\n' + expected + '\r\n', value);
});

test('a line per row, CR LF after each', () => {
  assert.equal(csvText(['a', 'b'], [[1, 2], [3, 4]]), 'a,b\r\n1,2\r\n3,4\r\n');
});
