#include "tools/capi-report/page/compress.h"

#include <zlib.h>

#include <cstdlib>
#include <limits>

namespace capi_report {
namespace {

// A fast level: the page's blocks are written while a protocol of gigabytes
// is read (level 2 is as fast as 1 on protocol text and 5 % smaller).
constexpr int kLevel = 2;
// Raw deflate: a negative window size leaves out zlib's header and checksum.
constexpr int kRawWindowBits = -15;

}  // namespace

void Deflate(std::string_view input, std::string& out) {
  z_stream stream{};
  if (deflateInit2(&stream, kLevel, Z_DEFLATED, kRawWindowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    std::abort();  // only without memory
  }
  // The page's pieces are far below 4 GiB: one call takes all of it.
  if (input.size() > std::numeric_limits<uInt>::max()) std::abort();
  const std::size_t start = out.size();
  out.resize(start + deflateBound(&stream, static_cast<uLong>(input.size())));
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
  stream.avail_in = static_cast<uInt>(input.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data() + start);
  stream.avail_out = static_cast<uInt>(out.size() - start);
  if (deflate(&stream, Z_FINISH) != Z_STREAM_END) std::abort();  // the bound holds it all
  out.resize(start + stream.total_out);
  deflateEnd(&stream);
}

}  // namespace capi_report
