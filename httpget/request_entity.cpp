#include "httpget/request_entity.h"

#include "platform/file.h"
#include "platform/text_stream.h"

namespace httpget {

namespace {

// An HTTP field name: visible ASCII other than the separators.
bool is_token_char(unsigned char c) {
  if (c <= 0x20 || c >= 0x7F) return false;
  for (char s : std::string_view("()<>@,;:\\\"/[]?={}")) if (c == static_cast<unsigned char>(s)) return false;
  return true;
}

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

Failure unreadable(const char* what, const char* path) {
  return {exit_entity_unreadable, std::string("cannot read ") + what + " " + path + ": " +
                                      platform::error_text(platform::last_error())};
}

}  // namespace

bool read_request_entity(const char* header_path, const char* body_path, RequestEntity& entity,
                         Failure& failure) {
  platform::TextReader headers;
  if (!headers.open(header_path)) {
    failure = unreadable("request header file", header_path);
    return false;
  }
  std::string line;
  std::size_t number = 0;
  bool ok = true;
  for (int c = 0; c >= 0;) {
    c = headers.get();
    if (c >= 0 && c != '\n') {
      line += static_cast<char>(c);
      continue;
    }
    ++number;
    if (line.empty()) continue;
    if (!is_header_line(line)) {
      failure = {exit_entity_unreadable, std::string("bad request header file ") + header_path +
                                             ": line " + std::to_string(number) +
                                             " is not a \"Name: value\" header line"};
      ok = false;
      break;
    }
    entity.header_lines.push_back(line);
    line.clear();
  }
  headers.close();
  if (!ok) return false;

  platform::File body;
  if (!body.open(body_path, platform::File::Access::read)) {
    failure = unreadable("request body file", body_path);
    return false;
  }
  char buffer[16384];
  for (long n; (n = body.read(buffer, sizeof buffer)) != 0;) {
    if (n < 0) {
      failure = unreadable("request body file", body_path);
      body.close();
      return false;
    }
    entity.body.append(buffer, static_cast<std::size_t>(n));
  }
  body.close();
  return true;
}

}  // namespace httpget
