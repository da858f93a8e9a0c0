#include "httpget/settings.h"

#include <cmath>
#include <cstdlib>

#include "platform/environment.h"

namespace httpget {

namespace {

// A whole number of milliseconds from a text of seconds (a fraction allowed).
bool parse_seconds(const char* text, bool zero_allowed, long& ms) {
  char* end = nullptr;
  double seconds = std::strtod(text, &end);
  if (end == text || *end != '\0' || !std::isfinite(seconds) || seconds < 0 || seconds > 86400.0 * 30)
    return false;
  ms = std::lround(seconds * 1000);
  if (ms == 0 && seconds > 0) ms = 1;
  return ms > 0 || zero_allowed;
}

bool parse_count(const char* text, long& count) {
  char* end = nullptr;
  long n = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || n < 0 || n > 1000) return false;
  count = n;
  return true;
}

std::string bad(const char* name, const char* value, const char* wanted) {
  return std::string("bad setting ") + name + "=\"" + value + "\": " + wanted;
}

}  // namespace

bool load_settings(Settings& settings, std::string& error) {
  if (const char* v = platform::get_environment("HTTPGET_CONNECT_TIMEOUT"); v != nullptr && *v != '\0')
    if (!parse_seconds(v, false, settings.connect_timeout_ms)) {
      error = bad("HTTPGET_CONNECT_TIMEOUT", v, "give seconds greater than 0");
      return false;
    }
  if (const char* v = platform::get_environment("HTTPGET_TIMEOUT"); v != nullptr && *v != '\0')
    if (!parse_seconds(v, true, settings.timeout_ms)) {
      error = bad("HTTPGET_TIMEOUT", v, "give seconds, or 0 for no limit");
      return false;
    }
  if (const char* v = platform::get_environment("HTTPGET_MAX_REDIRECTS"); v != nullptr && *v != '\0')
    if (!parse_count(v, settings.max_redirects)) {
      error = bad("HTTPGET_MAX_REDIRECTS", v, "give a count from 0 to 1000");
      return false;
    }
  return true;
}

}  // namespace httpget
