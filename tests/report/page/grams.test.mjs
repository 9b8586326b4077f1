// Which chunks a search looks into, by their search indexes.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { SearchGrams } from 'page-layout';
import { chunksToSearch } from '../../../tools/capi-report/page/script/grams.js';

const size = 1 << (SearchGrams.Bits - 3);
// Indexes of chunks holding the given texts, made as the layout describes them.
function indexes(...texts) {
  const grams = new Uint8Array(texts.length * size);
  texts.forEach((text, c) => {
    const bytes = new TextEncoder().encode(text);
    for (let i = 0; i + 3 <= bytes.length; i++) {
      const h = Math.imul(bytes[i] << 16 | bytes[i + 1] << 8 | bytes[i + 2], SearchGrams.Multiplier) >>>
        (32 - SearchGrams.Bits);
      grams[c * size + (h >> 3)] |= 1 << (h & 7);
    }
  });
  return grams;
}

test('a query is sought in the chunks that hold all its trigrams', () => {
  const grams = indexes('reason = 0x3490', 'reason = 0x34a2 user busy', 'info = 0x2003');
  const cases = [
    ['0x34a2', [1]], ['reason', [0, 1]], ['0x3', [0, 1]], ['user busy', [1]], ['nothing', []],
    // Too short for a trigram: every chunk.
    ['0x', [0, 1, 2]],
    // Trigrams with a byte beyond ASCII are not told by the index.
    ['\u00fc', [0, 1, 2]], ['\u00fcinfo', [2]],
  ];
  for (const [query, expected] of cases) assert.deepEqual(chunksToSearch(query, grams, 3), expected, query);
});
