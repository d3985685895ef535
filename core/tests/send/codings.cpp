/*
 * Compresses a whole buffer with a single library call per coding, at a fast setting, and returns
 * just the encoded bytes. Each encoder first sizes its output string for the worst case, so one
 * pass is enough, then trims it to what was written. A library failure is thrown as
 * std::runtime_error.
 */
#include "codings.h"

#include <brotli/encode.h>
#include <zlib.h>
#include <zstd.h>

#include <stdexcept>

namespace zembra::testing {
namespace {

// windowBits picks the wrapper as well as the window: 15 + 16 = 31 writes a gzip header and
// trailer, 15 the zlib ones, -15 bare deflate data.
std::string deflateWith(std::string_view data, int windowBits) {
  z_stream stream{};
  if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2");
  std::string out(deflateBound(&stream, data.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  int rc = deflate(&stream, Z_FINISH);
  // Ended before rc is checked, so the throw below cannot leak the stream's state.
  deflateEnd(&stream);
  if (rc != Z_STREAM_END) throw std::runtime_error("deflate");
  out.resize(stream.total_out);
  return out;
}

}  // namespace

std::string gzip(std::string_view data) { return deflateWith(data, 15 + 16); }
std::string zlibDeflate(std::string_view data) { return deflateWith(data, 15); }
std::string rawDeflate(std::string_view data) { return deflateWith(data, -15); }

std::string brotli(std::string_view data) {
  size_t size = BrotliEncoderMaxCompressedSize(data.size());
  std::string out(size, '\0');
  // size goes in as the room in out and comes back as the bytes written.
  if (!BrotliEncoderCompress(1, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, data.size(),
                             reinterpret_cast<const uint8_t*>(data.data()), &size,
                             reinterpret_cast<uint8_t*>(out.data())))
    throw std::runtime_error("brotli");
  out.resize(size);
  return out;
}

std::string zstd(std::string_view data) {
  std::string out(ZSTD_compressBound(data.size()), '\0');
  size_t size = ZSTD_compress(out.data(), out.size(), data.data(), data.size(), 1);
  // An error comes back in the same size_t as a length, so it must be ruled out before the resize.
  if (ZSTD_isError(size)) throw std::runtime_error("zstd");
  out.resize(size);
  return out;
}

}  // namespace zembra::testing
