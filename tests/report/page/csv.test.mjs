// CSV as spreadsheet programs read it.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { csvText } from '../../../tools/capi-report/page/script/csv.js';

test('fields with a comma, a quote or a line end are quoted', () => {
  assert.equal(csvText(['a', 'b'], [['1,2', 'say "hi"'], ['x\ny', 7]]),
    'a,b\r\n"1,2","say ""hi"""\r\n"x\ny",7\r\n');
});
