#include "httpget/settings.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "platform/environment.h"
#include "platform/file.h"
#include "platform/path.h"

namespace httpget {

namespace {

// The longest time a setting may give: its milliseconds fit a 32-bit long,
// as long is on Windows (some 24.8 days).
constexpr double max_seconds = 2'147'483.0;

// A whole number of milliseconds from a text of seconds (a fraction allowed).
bool parse_seconds(const char* text, bool zero_allowed, long& ms) {
  char* end = nullptr;
  double seconds = std::strtod(text, &end);
  if (end == text || *end != '\0' || !std::isfinite(seconds) || seconds < 0 || seconds > max_seconds)
    return false;
  ms = static_cast<long>(seconds * 1000 + 0.5);
  if (ms == 0 && seconds > 0) ms = 1;
  return ms > 0 || zero_allowed;
}

bool parse_count(const char* text, long long low, long long high, long long& count) {
  char* end = nullptr;
  errno = 0;
  long long n = std::strtoll(text, &end, 10);
  if (end == text || *end != '\0' || errno != 0 || n < low || n > high) return false;
  count = n;
  return true;
}

template <class T>
bool parse_count(const char* text, long long low, long long high, T& count) {
  long long n = 0;
  if (!parse_count(text, low, high, n)) return false;
  count = static_cast<T>(n);
  return true;
}

Failure bad(const char* name, const char* value, const char* wanted) {
  return {exit_bad_order, std::string("bad setting ") + name + "=\"" + value + "\": " + wanted};
}

// The value of a setting that is set and not empty, else null.
const char* setting(const char* name) {
  const char* v = platform::get_environment(name);
  return v != nullptr && *v != '\0' ? v : nullptr;
}

}  // namespace

Result<Settings> load_settings() {
  Settings settings;
  struct Seconds {
    const char* name;
    long& ms;
    bool zero_allowed;
    const char* wanted;
  } seconds[] = {
      {"HTTPGET_CONNECT_TIMEOUT", settings.connect_timeout_ms, false, "give seconds greater than 0"},
      {"HTTPGET_TIMEOUT", settings.timeout_ms, true, "give seconds, or 0 for no limit"},
      {"HTTPGET_RETRY_WAIT", settings.retry_wait_ms, true, "give seconds"},
      {"HTTPGET_RETRY_AFTER_MAX", settings.retry_after_max_ms, true, "give seconds"},
      {"HTTPGET_STALL_TIME", settings.stall_time_ms, true, "give seconds, or 0 for no check"},
  };
  for (const Seconds& s : seconds)
    if (const char* v = setting(s.name); v != nullptr && !parse_seconds(v, s.zero_allowed, s.ms))
      return bad(s.name, v, s.wanted);
  // A count from `low` to `high`, when set: the name of one that is not.
  const char* wrong = nullptr;
  const char* wanted = nullptr;
  const auto count = [&](const char* name, long long low, long long high, auto& field, const char* what) {
    const char* v = setting(name);
    if (v == nullptr || parse_count(v, low, high, field)) return true;
    wrong = name;
    wanted = what;
    return false;
  };
  if (!count("HTTPGET_MAX_REDIRECTS", 0, 1000, settings.max_redirects, "give a count from 0 to 1000") ||
      !count("HTTPGET_RETRIES", 0, 10, settings.retries, "give a count from 0 to 10") ||
      !count("HTTPGET_MAX_SIZE", 1, 1LL << 50, settings.max_size, "give a number of bytes greater than 0") ||
      !count("HTTPGET_STALL_SPEED", 1, 1LL << 30, settings.stall_speed, "give bytes a second, greater than 0"))
    return bad(wrong, setting(wrong), wanted);
  if (const char* v = setting("HTTPGET_USER_AGENT")) {
    for (const char* p = v; *p != '\0'; ++p)
      if (static_cast<unsigned char>(*p) < 0x20 || *p == 0x7F)
        return Failure{exit_bad_order, "bad setting HTTPGET_USER_AGENT: it holds a control character"};
    settings.user_agent = v;
  }
  if (const char* v = setting("HTTPGET_CA_BUNDLE")) {
    // A host name, made Shift-JIS as every name that comes in, and back.
    char name[platform::host_path_capacity];
    platform::HostPath path;
    if (!platform::get_environment_path("HTTPGET_CA_BUNDLE", name, sizeof name) ||
        !platform::to_host_path(name, path) || !platform::path_exists(name))
      return bad("HTTPGET_CA_BUNDLE", v, "no such file");
    settings.ca_bundle = path.c_str();
  }
  return settings;
}

}  // namespace httpget
