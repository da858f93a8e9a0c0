#include "httpget/exchange.h"

#include <curl/curl.h>

#include <cerrno>
#include <memory>
#include <string>

#include "httpget/page_file.h"
#include "httpget/version.h"
#include "platform/file.h"

namespace httpget {

namespace {

struct Transfer {
  PageFile page;
  bool page_failed = false;
  // The header lines of the latest response: a redirect's or an interim
  // response's lines are dropped when the next status line arrives.
  std::string header;
};

extern "C" std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  std::size_t n = size * count;
  if (!transfer->page.write(data, n)) {
    transfer->page_failed = true;
    return 0;  // makes libcurl end the transfer with CURLE_WRITE_ERROR
  }
  return n;
}

extern "C" std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  std::size_t n = size * count;
  std::string_view line(data, n);
  if (line.substr(0, 5) == "HTTP/") transfer->header.clear();
  if (line != "\r\n" && line != "\n") transfer->header.append(line);
  return n;
}

struct CurlDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

bool ends_ignoring_case(const std::string& text, const std::string& suffix) {
  if (text.size() < suffix.size()) return false;
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    char a = text[text.size() - suffix.size() + i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (a != suffix[i]) return false;
  }
  return true;
}

// The host named by a URI; empty, with the reason, when the URI is not one
// that libcurl would send.
std::string host_of(const std::string& uri, std::string* why = nullptr) {
  std::string host;
  CURLU* url = curl_url();
  char* part = nullptr;
  CURLUcode code = url == nullptr ? CURLUE_OUT_OF_MEMORY : curl_url_set(url, CURLUPART_URL, uri.c_str(), 0);
  if (code == CURLUE_OK) code = curl_url_get(url, CURLUPART_HOST, &part, 0);
  if (code == CURLUE_OK) {
    host = part;
    curl_free(part);
  } else if (why != nullptr) {
    *why = curl_url_strerror(code);
  }
  curl_url_cleanup(url);
  return host;
}

// Names under "invalid." never exist (RFC 6761); they fail at once, without
// asking a resolver that may be slow or out of reach.
bool is_reserved_invalid(std::string host) {
  if (!host.empty() && host.back() == '.') host.pop_back();
  return ends_ignoring_case(host, ".invalid") || (host.size() == 7 && ends_ignoring_case(host, "invalid"));
}

std::string user_agent() {
  return std::string(program_name) + "/" + program_version + " libcurl/" + curl_version_info(CURLVERSION_NOW)->version;
}

Failure failure_of(CURLcode code, CURL* curl, const char* detail, const Order& order, const Settings& settings) {
  std::string why = detail[0] != '\0' ? detail : curl_easy_strerror(code);
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
      return {exit_host_not_found, "host not found: " + host_of(order.uri)};
    case CURLE_COULDNT_RESOLVE_PROXY:
      return {exit_host_not_found, "proxy host not found: " + why};
    case CURLE_COULDNT_CONNECT: {
      long os_error = 0;
      curl_easy_getinfo(curl, CURLINFO_OS_ERRNO, &os_error);
      if (os_error == ECONNREFUSED) return {exit_connection_refused, "connection refused: " + why};
      return {exit_connection_refused, "cannot connect: " + why};
    }
    case CURLE_OPERATION_TIMEDOUT:
      return {exit_timeout, "timed out: " + why};
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
      return {exit_cut_short, "transfer cut short: " + why};
    case CURLE_TOO_MANY_REDIRECTS:
      return {exit_too_many_redirects,
              "too many redirects (more than " + std::to_string(settings.max_redirects) + ")"};
    case CURLE_URL_MALFORMAT:
      return {exit_bad_order, "bad URI " + order.uri + ": " + why};
    default:
      return {exit_other_failure, "exchange failed: " + why};
  }
}

}  // namespace

bool run_exchange(const Order& order, const RequestEntity& entity, const Settings& settings,
                  Failure& failure) {
  std::string why;
  std::string host = host_of(order.uri, &why);
  if (host.empty()) {
    failure = {exit_bad_order, "bad URI " + order.uri + ": " + why};
    return false;
  }
  if (is_reserved_invalid(host)) {
    failure = {exit_host_not_found, "host not found: " + host};
    return false;
  }

  // Both response files are claimed before the request goes out, so an
  // unwritable target costs no traffic.
  platform::File header_file;
  if (platform::Status created = header_file.create(order.response_header.c_str()); !created) {
    failure = {exit_not_writable, "cannot create " + order.response_header + ": " + created.text()};
    return false;
  }
  Transfer transfer;
  std::string error;
  if (!transfer.page.open(order.response_body, error)) {
    failure = {exit_not_writable, error};
    return false;
  }

  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) {
    failure = {exit_other_failure, "libcurl cannot start"};
    return false;
  }
  CURL* c = curl.get();
  char detail[CURL_ERROR_SIZE] = "";
  std::string agent = user_agent();
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, detail);
  curl_easy_setopt(c, CURLOPT_URL, order.uri.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_USERAGENT, agent.c_str());
  curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");  // every coding libcurl can decode
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, settings.connect_timeout_ms);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, settings.timeout_ms);
  if (settings.max_redirects > 0) {
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, settings.max_redirects);
  }
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &transfer);

  std::unique_ptr<curl_slist, SlistDeleter> headers;
  if (order.method == Order::Method::post) {
    curl_slist* list = nullptr;
    for (const std::string& line : entity.header_lines) list = curl_slist_append(list, line.c_str());
    // The body goes out at once rather than after a 100 Continue that
    // simple servers never send.
    list = curl_slist_append(list, "Expect:");
    headers.reset(list);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, list);
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, entity.body.data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(entity.body.size()));
  }

  CURLcode result = curl_easy_perform(c);

  (void)header_file.write(transfer.header.data(), transfer.header.size());  // the close tells
  const platform::Status header_written = header_file.close();
  if (result != CURLE_OK) {
    if (result == CURLE_WRITE_ERROR && transfer.page_failed)
      failure = {exit_not_writable, transfer.page.write_error()};
    else
      failure = failure_of(result, c, detail, order, settings);
    return false;  // the page file goes with `transfer`
  }
  if (!header_written) {
    failure = {exit_not_writable, "cannot write " + order.response_header + ": " + header_written.text()};
    return false;
  }
  if (!transfer.page.commit(error)) {
    failure = {exit_not_writable, error};
    return false;
  }
  return true;
}

}  // namespace httpget
