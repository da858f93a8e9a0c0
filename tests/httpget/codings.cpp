/*
 * Turns a text into a compressed body with zlib, Brotli and, where the build has it, Zstandard, so
 * that tests can feed decoders real streams. The coder is picked by name, and a library error or
 * an unknown name throws instead of returning a broken body.
 */
#include "tests/httpget/codings.h"

#include <brotli/encode.h>
#include <zlib.h>

#include <stdexcept>
#ifdef HTTPGET_ZSTD
#include <zstd.h>
#endif

namespace httpget_testing {

namespace {

std::string deflate_with(int window_bits, const std::string& text) {
  z_stream z{};
  if (deflateInit2(&z, 9, Z_DEFLATED, window_bits, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("zlib");
  // The bound is asked for after the init, since it depends on the window and the wrapper. With
  // that much room one Z_FINISH call can end the stream; any result but Z_STREAM_END throws.
  std::string out(deflateBound(&z, static_cast<uLong>(text.size())) + 32, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  if (deflate(&z, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("zlib");
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

}  // namespace

std::vector<std::string> coding_names() {
  std::vector<std::string> names = {"gzip", "deflate", "raw-deflate", "br"};
#ifdef HTTPGET_ZSTD
  names.push_back("zstd");
#endif
  return names;
}

std::string content_encoding_of(const std::string& coding) { return coding == "raw-deflate" ? "deflate" : coding; }

std::string encode(const std::string& coding, const std::string& text) {
  // zlib takes the wrapper from the window bits: with MAX_WBITS at 15, 31 gives gzip, 15 zlib and
  // -15 bare deflate.
  if (coding == "gzip") return deflate_with(16 + MAX_WBITS, text);
  if (coding == "deflate") return deflate_with(MAX_WBITS, text);
  if (coding == "raw-deflate") return deflate_with(-MAX_WBITS, text);
  if (coding == "br") {
    std::string out(BrotliEncoderMaxCompressedSize(text.size()), '\0');
    // Goes in as the room in the buffer and comes back as the coded length.
    std::size_t n = out.size();
    if (!BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, text.size(),
                               reinterpret_cast<const std::uint8_t*>(text.data()), &n,
                               reinterpret_cast<std::uint8_t*>(out.data())))
      throw std::runtime_error("brotli");
    out.resize(n);
    return out;
  }
#ifdef HTTPGET_ZSTD
  if (coding == "zstd") {
    std::string out(ZSTD_compressBound(text.size()), '\0');
    std::size_t n = ZSTD_compress(out.data(), out.size(), text.data(), text.size(), 3);
    if (ZSTD_isError(n)) throw std::runtime_error("zstd");
    out.resize(n);
    return out;
  }
#endif
  throw std::runtime_error("unknown coding " + coding);
}

}  // namespace httpget_testing
