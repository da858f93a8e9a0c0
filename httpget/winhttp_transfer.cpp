// One try of the exchange on WinHTTP, the system's HTTP stack: its proxy
// settings, its TLS and its certificate store.
#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cwchar>
#include <string>

#include "httpget/content_decoder.h"
#include "httpget/transfer.h"
#include "httpget/version.h"
#include "platform/name_lookup.h"

namespace httpget {

namespace {

using Clock = std::chrono::steady_clock;

class Handle {
 public:
  Handle() = default;
  explicit Handle(HINTERNET h) : h_(h) {}
  ~Handle() { reset(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  void reset(HINTERNET h = nullptr) {
    if (h_ != nullptr) WinHttpCloseHandle(h_);
    h_ = h;
  }
  HINTERNET get() const { return h_; }
  explicit operator bool() const { return h_ != nullptr; }

 private:
  HINTERNET h_ = nullptr;
};

// The URI as WinHTTP takes it: bytes beyond ASCII are sent %-escaped.
std::wstring wide_uri(const std::string& uri) {
  static const char hex[] = "0123456789ABCDEF";
  std::wstring wide;
  for (unsigned char c : uri) {
    if (c < 0x80) {
      wide += static_cast<wchar_t>(c);
    } else {
      wide += L'%';
      wide += static_cast<wchar_t>(hex[c >> 4]);
      wide += static_cast<wchar_t>(hex[c & 15]);
    }
  }
  return wide;
}

std::wstring wide_ascii(const std::string& text) {
  std::wstring wide;
  for (unsigned char c : text) wide += static_cast<wchar_t>(c);
  return wide;
}

// Header text as WinHTTP gives it: each character one byte.
std::string bytes_of(const wchar_t* text, std::size_t n) {
  std::string bytes;
  for (std::size_t i = 0; i < n; ++i) bytes += text[i] < 0x100 ? static_cast<char>(text[i]) : '?';
  return bytes;
}

struct Parts {
  bool secure = false;
  std::wstring host, path;
  INTERNET_PORT port = 0;
};

bool crack(const std::string& uri, Parts& parts, std::string& why) {
  const std::wstring wide = wide_uri(uri);
  URL_COMPONENTS c = {};
  c.dwStructSize = sizeof c;
  c.dwSchemeLength = c.dwHostNameLength = c.dwUrlPathLength = c.dwExtraInfoLength = static_cast<DWORD>(-1);
  if (!WinHttpCrackUrl(wide.c_str(), static_cast<DWORD>(wide.size()), 0, &c)) {
    why = "not a URL";
    return false;
  }
  if (c.nScheme != INTERNET_SCHEME_HTTP && c.nScheme != INTERNET_SCHEME_HTTPS) {
    why = "not http or https";
    return false;
  }
  if (c.dwHostNameLength == 0) {
    why = "no host";
    return false;
  }
  parts.secure = c.nScheme == INTERNET_SCHEME_HTTPS;
  parts.host.assign(c.lpszHostName, c.dwHostNameLength);
  parts.port = c.nPort;
  parts.path.assign(c.lpszUrlPath, c.dwUrlPathLength);
  parts.path.append(c.lpszExtraInfo, c.dwExtraInfoLength);
  if (parts.path.empty()) parts.path = L"/";
  return true;
}

DWORD last_error() { return GetLastError(); }

// What the errors that an exchange meets most say, where the system gives
// no text of its own.
const char* known_error_text(DWORD error) {
  switch (error) {
    case ERROR_WINHTTP_TIMEOUT: case WSAETIMEDOUT: return "the operation timed out";
    case ERROR_WINHTTP_NAME_NOT_RESOLVED: return "the server name could not be resolved";
    case ERROR_WINHTTP_CANNOT_CONNECT: return "no connection could be made to the server";
    case ERROR_WINHTTP_CONNECTION_ERROR: return "the connection with the server was reset or ended";
    case ERROR_WINHTTP_INVALID_SERVER_RESPONSE: return "the server's response is invalid or missing";
    case ERROR_WINHTTP_SECURE_FAILURE: return "the server's certificate or the TLS handshake failed";
    default: return nullptr;
  }
}

std::string error_text(DWORD error) {
  if (const char* known = known_error_text(error)) return known;
  wchar_t text[512] = L"";
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                 GetModuleHandleW(L"winhttp.dll"), error, 0, text, 512, nullptr);
  std::string bytes = bytes_of(text, n);
  while (!bytes.empty() && (bytes.back() == '\n' || bytes.back() == '\r' || bytes.back() == ' ')) bytes.pop_back();
  if (bytes.empty()) bytes = "WinHTTP error " + std::to_string(error);
  return bytes;
}

TransferResult failure_of(DWORD error, const Settings& settings, const Parts& parts) {
  const std::string why = error_text(error);
  switch (error) {
    case ERROR_WINHTTP_NAME_NOT_RESOLVED: {
      // Looked up again only to tell a name that does not exist from a
      // resolver that could not answer.
      const std::string host = bytes_of(parts.host.data(), parts.host.size());
      return failed(host_not_found(host), platform::look_up_host(host.c_str()) != platform::NameLookup::not_found);
    }
    case ERROR_WINHTTP_CANNOT_CONNECT:
      return failed({exit_connection_refused, "cannot connect: " + why}, true);
    case ERROR_WINHTTP_TIMEOUT:
    case WSAETIMEDOUT:  // as Wine reports a receive that waited too long
      return failed({exit_timeout, "timed out: " + why}, true);
    case ERROR_WINHTTP_CONNECTION_ERROR:
    case ERROR_WINHTTP_INVALID_SERVER_RESPONSE:  // also a connection closed before any answer
      return failed({exit_cut_short, "transfer cut short: " + why}, true);
    case ERROR_WINHTTP_REDIRECT_FAILED:
      return failed(too_many_redirects(settings));
    default:
      return failed({exit_other_failure, "exchange failed: " + why});
  }
}

// A header of the final response as text; empty when it is absent.
std::string query_header(HINTERNET request, DWORD which) {
  wchar_t text[1024];
  DWORD size = sizeof text;
  if (!WinHttpQueryHeaders(request, which, WINHTTP_HEADER_NAME_BY_INDEX, text, &size, WINHTTP_NO_HEADER_INDEX))
    return std::string();
  return bytes_of(text, size / sizeof(wchar_t));
}

// Retry-After as milliseconds: a number of seconds or an HTTP date; -1
// when there is none.
long retry_after_ms(HINTERNET request) {
  const std::string value = query_header(request, WINHTTP_QUERY_RETRY_AFTER);
  if (value.empty()) return -1;
  if (value.find_first_not_of("0123456789") == std::string::npos)
    return static_cast<long>(std::min(std::strtoll(value.c_str(), nullptr, 10), 86400LL) * 1000);
  SYSTEMTIME then, now;
  const std::wstring wide = wide_ascii(value);
  if (!WinHttpTimeToSystemTime(wide.c_str(), &then)) return -1;
  GetSystemTime(&now);
  FILETIME a, b;
  SystemTimeToFileTime(&then, &a);
  SystemTimeToFileTime(&now, &b);
  const long long ticks = (static_cast<long long>(a.dwHighDateTime) << 32 | a.dwLowDateTime) -
                          (static_cast<long long>(b.dwHighDateTime) << 32 | b.dwLowDateTime);
  return ticks > 0 ? static_cast<long>(std::min(ticks / 10'000, 86'400'000LL)) : -1;
}

}  // namespace

Result<> start_transport() { return {}; }  // WinHTTP starts with its first session

void stop_transport() {}

std::string transport_version() { return "WinHTTP"; }

std::string default_user_agent() { return std::string(program_name) + "/" + program_version + " WinHTTP"; }

Result<std::string> host_of(const std::string& uri) {
  Parts parts;
  std::string why;
  if (!crack(uri, parts, why)) return Failure{exit_bad_order, "bad URI " + uri + ": " + why};
  return bytes_of(parts.host.data(), parts.host.size());
}

struct Transfer::State {
  const Settings* settings = nullptr;
  Parts parts;
  std::wstring verb, headers;
  std::string body;
  Handle session, connection;
};

Transfer::Transfer() : state_(std::make_unique<State>()) {}
Transfer::~Transfer() = default;

Result<> Transfer::prepare(const Order& order, const RequestEntity& entity, const Settings& settings) {
  State& s = *state_;
  s.settings = &settings;
  // WinHTTP trusts the authorities of the system's certificate store. A
  // bundle cannot take their place here, and the store in its stead would
  // trust more than was asked for.
  if (!settings.ca_bundle.empty())
    return Failure{exit_bad_order, "bad setting HTTPGET_CA_BUNDLE: on Windows the trusted authorities are those "
                                   "of the system's certificate store"};
  std::string why;
  if (!crack(order.uri, s.parts, why)) return Failure{exit_bad_order, "bad URI " + order.uri + ": " + why};
  const std::wstring agent = wide_ascii(settings.user_agent.empty() ? default_user_agent() : settings.user_agent);
  // The system's proxy settings: found automatically where Windows can
  // (8.1 and later), else as netsh winhttp set them.
  s.session.reset(WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME,
                              WINHTTP_NO_PROXY_BYPASS, 0));
  if (!s.session)
    s.session.reset(WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                                WINHTTP_NO_PROXY_BYPASS, 0));
  if (!s.session) return Failure{exit_other_failure, "WinHTTP cannot start: " + error_text(last_error())};
  const int connect_ms = static_cast<int>(std::min<long>(settings.connect_timeout_ms, INT_MAX));
  WinHttpSetTimeouts(s.session.get(), connect_ms, connect_ms, 0, 0);
  s.connection.reset(WinHttpConnect(s.session.get(), s.parts.host.c_str(), s.parts.port, 0));
  if (!s.connection) return Failure{exit_other_failure, "WinHTTP cannot start: " + error_text(last_error())};
  s.verb = order.method == Order::Method::post ? L"POST" : L"GET";
  // The codings are decoded by the program, where a stream that ends early
  // is seen; WinHTTP's own decoding stays off.
  s.headers = L"Accept-Encoding: " + wide_ascii(accepted_codings()) + L"\r\n";
  if (order.method == Order::Method::post) {
    for (const std::string& line : entity.header_lines) s.headers += wide_ascii(line) + L"\r\n";
    s.body = entity.body;
  }
  return {};
}

TransferResult Transfer::run(ResponseSink& sink) {
  State& s = *state_;
  const Settings& settings = *s.settings;
  const Clock::time_point start = Clock::now();
  // How long the next wait may last: what the try has left, and no more
  // than the stall time, after which the sink says whether it stalled.
  auto wait_ms = [&]() -> long {
    long wait = LONG_MAX;
    if (settings.timeout_ms > 0) {
      const long spent = static_cast<long>(
          std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
      wait = std::max(settings.timeout_ms - spent, 1L);
    }
    if (settings.stall_time_ms > 0) wait = std::min(wait, settings.stall_time_ms);
    return std::min(wait, static_cast<long>(INT_MAX));
  };
  auto timed_out = [&] {
    return settings.timeout_ms > 0 && Clock::now() - start >= std::chrono::milliseconds(settings.timeout_ms);
  };

  Handle request(WinHttpOpenRequest(s.connection.get(), s.verb.c_str(), s.parts.path.c_str(), nullptr,
                                    WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                    WINHTTP_FLAG_REFRESH | (s.parts.secure ? WINHTTP_FLAG_SECURE : 0)));
  if (!request) return failure_of(last_error(), settings, s.parts);
  HINTERNET r = request.get();
  if (settings.max_redirects == 0) {
    DWORD never = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
    WinHttpSetOption(r, WINHTTP_OPTION_REDIRECT_POLICY, &never, sizeof never);
  } else {
    // Redirects between http and https both ways, as libcurl follows them.
    DWORD always = WINHTTP_OPTION_REDIRECT_POLICY_ALWAYS;
    DWORD most = static_cast<DWORD>(settings.max_redirects);
    WinHttpSetOption(r, WINHTTP_OPTION_REDIRECT_POLICY, &always, sizeof always);
    WinHttpSetOption(r, WINHTTP_OPTION_MAX_HTTP_AUTOMATIC_REDIRECTS, &most, sizeof most);
  }
  const int connect_ms = static_cast<int>(std::min<long>(settings.connect_timeout_ms, INT_MAX));
  auto set_waits = [&] {
    const int wait = static_cast<int>(wait_ms());
    WinHttpSetTimeouts(r, connect_ms, connect_ms, wait, wait);
    DWORD response_wait = static_cast<DWORD>(wait);
    WinHttpSetOption(r, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &response_wait, sizeof response_wait);
  };
  // A wait that ran out is a stall when the sink says so, else the try's
  // time is up.
  auto waited_out = [&](DWORD error, long long uploaded) -> TransferResult {
    if ((error == ERROR_WINHTTP_TIMEOUT || error == WSAETIMEDOUT) && !timed_out() && !sink.progress(uploaded, true))
      return TransferResult{};  // the sink says why
    return failure_of(error, settings, s.parts);
  };

  set_waits();
  void* body = s.body.empty() ? WINHTTP_NO_REQUEST_DATA : s.body.data();
  const DWORD body_size = static_cast<DWORD>(s.body.size());
  if (!WinHttpSendRequest(r, s.headers.c_str(), static_cast<DWORD>(-1L), body, body_size, body_size, 0))
    return failure_of(last_error(), settings, s.parts);
  const long long uploaded = body_size;
  if (!sink.progress(uploaded, true)) return TransferResult{};  // the sink says why
  if (!WinHttpReceiveResponse(r, nullptr)) return waited_out(last_error(), uploaded);

  TransferResult result;
  DWORD status = 0, size = sizeof status;
  WinHttpQueryHeaders(r, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER, WINHTTP_HEADER_NAME_BY_INDEX,
                      &status, &size, WINHTTP_NO_HEADER_INDEX);
  result.status = static_cast<long>(status);
  result.retry_after_ms = retry_after_ms(r);
  // The final response's status and header lines, each with its CR LF.
  DWORD header_size = 0;
  WinHttpQueryHeaders(r, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER,
                      &header_size, WINHTTP_NO_HEADER_INDEX);
  std::wstring raw(header_size / sizeof(wchar_t) + 1, L'\0');
  if (WinHttpQueryHeaders(r, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX, raw.data(), &header_size,
                          WINHTTP_NO_HEADER_INDEX)) {
    const std::string lines = bytes_of(raw.data(), header_size / sizeof(wchar_t));
    for (std::size_t from = 0; from < lines.size();) {
      std::size_t end = lines.find('\n', from);
      end = end == std::string::npos ? lines.size() : end + 1;
      sink.header_line(std::string_view(lines).substr(from, end - from));
      from = end;
    }
  }

  // The body as it comes, still in its content coding.
  const std::string length_text = query_header(r, WINHTTP_QUERY_CONTENT_LENGTH);
  const bool chunked = !query_header(r, WINHTTP_QUERY_TRANSFER_ENCODING).empty();
  const long long length = length_text.empty() || chunked ? -1 : std::strtoll(length_text.c_str(), nullptr, 10);
  long long received = 0;
  static char buffer[65536];
  for (;;) {
    // What has come so far, once anything has: a read of more would wait
    // for it, past the watch over stalls.
    set_waits();
    DWORD available = 0, got = 0;
    if (!WinHttpQueryDataAvailable(r, &available)) return waited_out(last_error(), uploaded);
    if (available == 0) break;
    if (!WinHttpReadData(r, buffer, std::min<DWORD>(available, sizeof buffer), &got))
      return waited_out(last_error(), uploaded);
    if (got == 0) break;
    received += got;
    if (!sink.body_bytes(buffer, got) || !sink.progress(uploaded, true)) return result;  // the sink says why
    if (timed_out()) return failure_of(ERROR_WINHTTP_TIMEOUT, settings, s.parts);
  }
  if (length >= 0 && received < length)
    return failed({exit_cut_short, "transfer cut short: " + std::to_string(received) + " of " +
                                       std::to_string(length) + " bytes received"},
                  true);
  result.completed = true;
  return result;
}

}  // namespace httpget
