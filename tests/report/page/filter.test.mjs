// The entries that the toolbar's filters let through, on a small index.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { EntryFlag, Run } from 'page-layout';
import { shownEntries } from '../../../tools/capi-report/page/script/filter.js';

// Six entries: two runs (from entries 0 and 3, or, of two processes at once, 0
// and 1), ApplIDs 1 and 2, entry 4 with an error.
function fixture(withRuns) {
  const runs = [[], []];
  runs[0][Run.FirstEntry] = 0;
  runs[1][Run.FirstEntry] = withRuns ? 1 : 3;
  const index = {
    count: 6,
    time: Uint32Array.of(10, 20, 30, 5, 15, 25),
    applId: Uint32Array.of(1, 2, 1, 1, 2, 1),
    connection: Uint32Array.of(0, 1, 1, 0, 2, 2),
    name: Uint16Array.of(1, 2, 3, 1, 2, 3),
    flags: Uint8Array.of(0, 0, 0, 0, EntryFlag.Error, 0),
    process: null,
    thread: null,
    // With the writers' context runs of processes overlap: the index has each entry's.
    run: withRuns ? Uint32Array.of(0, 1, 0, 1, 0, 1) : null,
  };
  return { index, runs };
}

const none = { run: -1, from: -1, to: -1, applId: -1, connection: -1, name: -1, process: -1,
  thread: null, problems: false, hits: null };
const shown = (filters, withRuns = false) => {
  const { index, runs } = fixture(withRuns);
  const out = shownEntries({ ...none, ...filters }, index, runs);
  return out && [...out];
};

test('filters alone and together', () => {
  const cases = [
    [{ none: true }, null],
    [{ name: 2 }, [1, 4]],
    [{ name: 2, problems: true }, [4]],
    [{ applId: 1, from: 10, to: 25 }, [0, 5]],
    [{ run: 1 }, [3, 4, 5]],
    [{ run: 0, connection: 1 }, [1, 2]],
    [{ hits: [0, 2, 4], run: 1 }, [4]],
  ];
  for (const [filters, expected] of cases) assert.deepEqual(shown(filters), expected, JSON.stringify(filters));
});

test("a run of overlapping runs is each entry's own", () => {
  assert.deepEqual(shown({ run: 1 }, true), [1, 3, 5]);
  assert.deepEqual(shown({ run: 0, name: 3 }, true), [2]);
});
