// Raw deflate (RFC 1951) in fixed-Huffman blocks, as browsers inflate it with
// DecompressionStream("deflate-raw"): small, fast, and no library to link.
#pragma once

#include <string>
#include <string_view>

namespace capi_report {

// Appends the compressed form of `input` to `out`: one final block.
void Deflate(std::string_view input, std::string& out);

}  // namespace capi_report
