// The chunks' search indexes (page_layout.txt: SearchGrams).
import { SearchGrams } from 'page-layout';

// The chunks that may hold the query (in lower case): those whose index has each
// of its trigrams that are all ASCII (the others the index cannot tell); every
// chunk for a query of no such trigram. grams: the indexes one after the other.
export function chunksToSearch(query, grams, chunks) {
  const bytes = new TextEncoder().encode(query);
  const hashes = [];
  for (let i = 0; i + 3 <= bytes.length; i++) {
    if ((bytes[i] | bytes[i + 1] | bytes[i + 2]) >= 0x80) continue;
    const gram = bytes[i] << 16 | bytes[i + 1] << 8 | bytes[i + 2];
    hashes.push(Math.imul(gram, SearchGrams.Multiplier) >>> (32 - SearchGrams.Bits));
  }
  const size = 1 << (SearchGrams.Bits - 3);
  const out = [];
  for (let c = 0; c < chunks; c++) {
    const at = c * size;
    if (hashes.every((h) => grams[at + (h >> 3)] & (1 << (h & 7)))) out.push(c);
  }
  return out;
}
