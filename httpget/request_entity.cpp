/*
 * Loads what a POST sends. The header file is read as text, byte by byte, and split into checked
 * lines; only then is the body file opened and read in chunks into one string. Each failure
 * carries exit_entity_unreadable and names the path concerned.
 */
#include "httpget/request_entity.h"

#include "platform/file.h"
#include "platform/text_stream.h"

namespace httpget {

namespace {

// An HTTP field name: visible ASCII other than the separators.
bool is_token_char(unsigned char c) {
  // Drops space, tab and non-ASCII bytes too, so the list below needs only the printable
  // separators.
  if (c <= 0x20 || c >= 0x7F) return false;
  for (char s : std::string_view("()<>@,;:\\\"/[]?={}")) if (c == static_cast<unsigned char>(s)) return false;
  return true;
}

// The value may be empty, the name may not: "X-A:" passes, while "X-A : 1" fails on the space
// before the colon.
bool is_header_line(const std::string& line) {
  std::size_t colon = line.find(':');
  if (colon == std::string::npos || colon == 0) return false;
  for (std::size_t i = 0; i < colon; ++i)
    if (!is_token_char(static_cast<unsigned char>(line[i]))) return false;
  for (std::size_t i = colon + 1; i < line.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(line[i]);
    if ((c < 0x20 && c != '\t') || c == 0x7F) return false;
  }
  return true;
}

Failure unreadable(const char* what, const char* path, platform::Status why) {
  return {exit_entity_unreadable, std::string("cannot read ") + what + " " + path + ": " + why.text()};
}

}  // namespace

Result<RequestEntity> read_request_entity(const char* header_path, const char* body_path) {
  RequestEntity entity;
  platform::TextReader headers;
  if (platform::Status opened = headers.open(header_path); !opened)
    return unreadable("request header file", header_path, opened);
  std::string line;
  std::size_t number = 0;
  // The negative end value falls through to the line handling once before the loop stops, so a
  // last line without a newline is still checked and kept.
  for (int c = 0; c >= 0;) {
    c = headers.get();
    if (c >= 0 && c != '\n') {
      line += static_cast<char>(c);
      continue;
    }
    ++number;
    if (line.empty()) continue;
    if (!is_header_line(line))
      return Failure{exit_entity_unreadable, std::string("bad request header file ") + header_path + ": line " +
                                                 std::to_string(number) + " is not a \"Name: value\" header line"};
    entity.header_lines.push_back(line);
    line.clear();
  }
  if (!headers.status()) return unreadable("request header file", header_path, headers.status());

  // Read as a plain File because text reading would drop CRs and stop at Ctrl-Z.
  platform::File body;
  if (platform::Status opened = body.open(body_path, platform::File::Access::read); !opened)
    return unreadable("request body file", body_path, opened);
  char buffer[16384];
  for (;;) {
    platform::Result<std::size_t> got = body.read(buffer, sizeof buffer);
    if (!got) return unreadable("request body file", body_path, got.status());
    // A read of zero bytes is the end, so an empty file gives an empty body.
    if (got.value() == 0) return entity;
    entity.body.append(buffer, got.value());
  }
}

}  // namespace httpget
