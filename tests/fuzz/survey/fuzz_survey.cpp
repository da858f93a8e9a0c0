// Any bytes as the index page _HTML_.$$$, scanned for the highest message
// number behind a few keys: the scan reads the page as a DOS text stream in
// pieces of 255 bytes, and its result agrees with a scan of the same pieces
// made here from the raw bytes.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "patrol/survey.h"
#include "platform/text_stream.h"

using namespace patrol;

namespace {

// Keys of the kinds boards use; the Shift-JIS ones as bytes, since a clang
// build keeps literals in UTF-8.
const char* const keys[] = {
    "No\\.",                       // a plain text with an escaped full stop
    "\x8b\x4c\x8e\x96\x94\xd4\x8d\x86",  // 記事番号
    "no=[0-9]*&",                  // a class and a repetition
    "^<li>",                       // anchored
    "\x95\x5c",                    // 表: its second byte is a backslash
    ".",                           // matches at once
    "(a|b)+c$",
    "",                            // the empty pattern
};

// The pieces a 256-byte line buffer receives: CR dropped, Ctrl-Z ends the
// text, at most 255 bytes, a line feed ends a piece.
std::int32_t reference_scan(const std::string& raw, const char* key) {
  std::string text;
  for (char c : raw) {
    if (c == '\x1a') break;
    if (c != '\r') text += c;
  }
  const match::CompiledPattern compiled(key, PatternDialect::webpatrol);
  std::int32_t highest = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    end = end == std::string::npos ? text.size() : end + 1;
    end = std::min(end, at + 255);
    std::string piece = text.substr(at, end - at);
    at = end;
    // A NUL ends what the scan sees of a piece.
    piece = piece.c_str();
    highest = std::max(highest, number_after_match(piece.c_str(), piece.size(), compiled));
  }
  return highest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool ready = [] {
    char dir[] = "/tmp/fuzz_survey.XXXXXX";
    if (mkdtemp(dir) == nullptr || chdir(dir) != 0) std::abort();
    return true;
  }();
  (void)ready;
  if (size < 1) return 0;
  const char* key = keys[data[0] % (sizeof keys / sizeof keys[0])];
  std::string page(reinterpret_cast<const char*>(data) + 1, size - 1);
  FILE* f = std::fopen("_HTML_.$$$", "wb");
  if (f == nullptr) std::abort();
  std::fwrite(page.data(), 1, page.size(), f);
  std::fclose(f);

  platform::TextReader reader;
  if (!reader.open("_HTML_.$$$")) std::abort();
  std::int32_t highest = scan_index_page(reader, key);
  (void)reader.close();
  if (highest < 0 || highest != reference_scan(page, key)) std::abort();
  return 0;
}
