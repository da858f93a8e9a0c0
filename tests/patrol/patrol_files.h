// The texts webpatrol writes, to files and to the console, for its end-to-end tests.
#pragma once
#include <string>

namespace patrol_files {

// The first line webpatrol writes, under its usual name.
inline const std::string banner = "Web 掲示板自動巡回ツール webpatrol v0.7-S3\n";

// A text as a DOS text stream writes it: every LF as CR LF.
inline std::string crlf(const std::string& text) {
  std::string out;
  for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

// The stored page of message n: the prefix, the number filled with zeros to
// eight characters in all (or written whole), ".htm".
inline std::string page_name(long long n, const std::string& prefix = "") {
  const std::string digits = std::to_string(n);
  const std::size_t width = 8 - prefix.size();
  return prefix + (digits.size() < width ? std::string(width - digits.size(), '0') : "") + digits + ".htm";
}

}  // namespace patrol_files
