// Any bytes as an order file of httpget.exe: the reader never crashes, an
// accepted order is complete and clean, and reading the bytes from a file
// (DOS text: CR dropped, Ctrl-Z ends) agrees with parsing that text.
//
// Inputs that start with the byte 01 are response bodies for the content
// decoders instead (the next byte picks the codings): they never crash,
// never give more than the sink takes, and give the same verdict (and, for
// a whole body, the same bytes) whether the body arrives at once or in
// pieces.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "httpget/content_decoder.h"
#include "httpget/order_file.h"

namespace {

bool clean(const std::string& value) {
  if (value.empty() || value.front() == ' ' || value.front() == '\t') return false;
  for (unsigned char c : value)
    if ((c < 0x20 && c != '\t') || c == 0x7F) return false;
  return true;
}

const std::string& order_path() {
  static const std::string path = [] {
    auto dir = std::filesystem::temp_directory_path() /
               ("fuzz_httpget." + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dir);
    static const std::filesystem::path made = dir;
    std::atexit([] { std::error_code ec; std::filesystem::remove_all(made, ec); });
    return (dir / "order").string();
  }();
  return path;
}

struct Sink final : httpget::DecodedSink {
  httpget::Result<> take(const char* data, std::size_t n) override {
    if (text.size() + n > limit) return httpget::Failure{httpget::exit_too_large, "full"};
    text.append(data, n);
    return {};
  }
  std::string text;
  static constexpr std::size_t limit = 1 << 20;
};

// "whole", "cut", "damaged", "refused" or "full", and what came out.
std::string decode(const char* codings, const std::string& body, std::size_t piece, std::string& out) {
  httpget::ContentDecoder decoder;
  if (!decoder.set_codings(codings)) return "refused";
  Sink sink;
  std::string verdict;
  for (std::size_t at = 0; at < body.size() && verdict.empty(); at += piece) {
    const httpget::Result<> decoded = decoder.decode(body.data() + at, std::min(piece, body.size() - at), sink);
    if (!decoded) verdict = decoded.failure().code == httpget::exit_too_large ? "full" : "damaged";
  }
  out = sink.text;
  if (out.size() > Sink::limit) std::abort();
  if (!verdict.empty()) return verdict;
  return decoder.finish(false) ? "whole" : "cut";
}

void fuzz_decoder(const std::uint8_t* data, std::size_t size) {
  static const char* const codings[] = {"gzip", "deflate", "br", "zstd", "gzip, br", "deflate, gzip", "x-gzip"};
  if (size < 2) return;
  const char* chosen = codings[data[1] % (sizeof codings / sizeof codings[0])];
  const std::string body(reinterpret_cast<const char*>(data) + 2, size - 2);
  std::string whole_out, piece_out;
  const std::string at_once = decode(chosen, body, body.size() + 1, whole_out);
  const std::string in_pieces = decode(chosen, body, 1 + data[1] / 8, piece_out);
  // A sink that fills up may stop either at a different point; a decoder
  // may hold back output it had not handed on when a stream breaks.
  if (at_once == "full" || in_pieces == "full") return;
  if (at_once != in_pieces || (at_once == "whole" && whole_out != piece_out)) std::abort();
}

}  // namespace


extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 0 && data[0] == 0x01) {
    fuzz_decoder(data, size);
    return 0;
  }
  std::string bytes(reinterpret_cast<const char*>(data), size);
  std::string text;
  for (char c : bytes) {
    if (c == '\x1a') break;
    if (c != '\r') text += c;
  }

  const httpget::Result<httpget::Order> result = httpget::parse_order_text(text);
  const bool parsed = result.ok();
  if (parsed) {
    const httpget::Order& order = result.value();
    bool post = order.method == httpget::Order::Method::post;
    if (!clean(order.uri) || !clean(order.response_header) || !clean(order.response_body)) std::abort();
    if (post != (clean(order.request_header) && clean(order.request_body))) std::abort();
    if (!post && !(order.request_header.empty() && order.request_body.empty())) std::abort();
    if (order.uri.compare(0, 7, "http://") != 0 && order.uri.compare(0, 8, "https://") != 0) {
      std::string lower = order.uri.substr(0, 8);
      for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (lower.compare(0, 7, "http://") != 0 && lower.compare(0, 8, "https://") != 0) std::abort();
    }
  } else if (result.failure().reason.empty()) {
    std::abort();
  }

  if (text.size() <= httpget::order_size_limit) {
    { std::ofstream(order_path(), std::ios::binary | std::ios::trunc) << bytes; }
    const httpget::Result<httpget::Order> from_file = httpget::read_order_file(order_path().c_str());
    if (from_file.ok() != parsed) std::abort();
    if (parsed && (from_file.value().uri != result.value().uri ||
                   from_file.value().response_body != result.value().response_body ||
                   from_file.value().request_body != result.value().request_body))
      std::abort();
  }
  return 0;
}
