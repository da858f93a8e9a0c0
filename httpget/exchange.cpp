#include "httpget/exchange.h"

#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "httpget/content_decoder.h"
#include "httpget/page_file.h"
#include "httpget/version.h"
#include "platform/file.h"
#include "platform/name_lookup.h"

namespace httpget {

namespace {

using Clock = std::chrono::steady_clock;

bool starts_ignoring_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char a = text[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (a != prefix[i]) return false;
  }
  return true;
}

bool ends_ignoring_case(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && starts_ignoring_case(text.substr(text.size() - suffix.size()), suffix);
}

// One try of the exchange: the latest response's header lines, its body on
// the way through the content decoder into the page file, and the watch
// over its size and speed.
class Attempt final : public DecodedSink {
 public:
  Attempt(CURL* curl, const Settings& settings) : curl_(curl), settings_(settings) {}

  bool open_page(const std::string& target, std::string& error) { return page_.open(target, error); }

  const std::string& header() const { return header_; }
  // Why the program's side stopped the transfer, if it did.
  const Failure& stopped() const { return stopped_; }
  bool commit(Failure& failure) {
    std::string why;
    if (!decoder_.finish(why)) {
      failure = {exit_bad_coding, "compressed body incomplete: " + why + " (" + std::to_string(received_body_) +
                                      " bytes received)"};
      return false;
    }
    if (!page_.commit(why)) {
      failure = {exit_not_writable, why};
      return false;
    }
    return true;
  }

  std::size_t on_header(std::string_view line) {
    received_ += line.size();
    if (line.substr(0, 5) == "HTTP/") {
      // A redirect's or an interim response's lines go when the next
      // status line arrives.
      header_.clear();
      content_encoding_.clear();
    } else if (starts_ignoring_case(line, "content-encoding:")) {
      std::string_view value = line.substr(17);
      while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) value.remove_suffix(1);
      if (!content_encoding_.empty()) content_encoding_ += ",";
      content_encoding_.append(value);
    }
    if (line != "\r\n" && line != "\n") header_.append(line);
    return line.size();
  }

  // False stops the transfer; stopped() tells why.
  bool on_body(const char* data, std::size_t n) {
    received_ += n;
    received_body_ += static_cast<long long>(n);
    if (received_body_ > settings_.max_size) return stop(too_large());
    std::string why;
    if (!decoder_ready_) {
      if (!decoder_.set_codings(content_encoding_, why)) return stop({exit_bad_coding, why});
      decoder_ready_ = true;
    }
    switch (decoder_.decode(data, n, *this, why)) {
      case ContentDecoder::Result::ok: return true;
      case ContentDecoder::Result::refused_by_sink: return false;  // take() said why
      case ContentDecoder::Result::bad_coding: return stop({exit_bad_coding, "compressed body damaged: " + why});
    }
    return false;
  }

  bool take(const char* data, std::size_t n) override {
    stored_ += static_cast<long long>(n);
    if (stored_ > settings_.max_size) return stop(too_large());
    if (!page_.write(data, n)) return stop({exit_not_writable, page_.write_error()});
    return true;
  }

  // Fewer than stall speed × stall time bytes in any stretch of stall time
  // since the connection stood is a stall. False stops the transfer.
  bool on_progress(curl_off_t uploaded) {
    if (settings_.stall_time_ms == 0) return true;
    const Clock::time_point now = Clock::now();
    const long long moved = received_ + static_cast<long long>(uploaded);
    if (!connected_) {
      curl_off_t connect_time = 0;
      curl_easy_getinfo(curl_, CURLINFO_CONNECT_TIME_T, &connect_time);
      if (connect_time == 0) return true;
      connected_ = true;
      mark_time_ = now;
      mark_bytes_ = moved;
    }
    const long long wanted = settings_.stall_speed * settings_.stall_time_ms / 1000;
    if (moved - mark_bytes_ >= (wanted > 0 ? wanted : 1)) {
      mark_time_ = now;
      mark_bytes_ = moved;
    } else if (now - mark_time_ >= std::chrono::milliseconds(settings_.stall_time_ms)) {
      return stop({exit_stalled, "transfer stalled: fewer than " + std::to_string(wanted) + " bytes in " +
                                     seconds_text(settings_.stall_time_ms) + " s"});
    }
    return true;
  }

 private:
  static std::string seconds_text(long ms) {
    std::string text = std::to_string(ms / 1000);
    if (ms % 1000 != 0) {
      text += '.';
      text += std::to_string(1000 + ms % 1000).substr(1);
    }
    return text;
  }

  Failure too_large() const {
    return {exit_too_large, "page larger than " + std::to_string(settings_.max_size) + " bytes (HTTPGET_MAX_SIZE)"};
  }

  bool stop(Failure why) {
    stopped_ = std::move(why);
    return false;
  }

  CURL* curl_;
  const Settings& settings_;
  PageFile page_;
  ContentDecoder decoder_;
  bool decoder_ready_ = false;
  std::string header_, content_encoding_;
  long long received_ = 0, received_body_ = 0, stored_ = 0;
  bool connected_ = false;
  Clock::time_point mark_time_;
  long long mark_bytes_ = 0;
  Failure stopped_;
};

extern "C" std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  const std::size_t n = size * count;
  // A short count makes libcurl end the transfer with CURLE_WRITE_ERROR.
  return static_cast<Attempt*>(user)->on_body(data, n) ? n : 0;
}

extern "C" std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  return static_cast<Attempt*>(user)->on_header(std::string_view(data, size * count));
}

extern "C" int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded) {
  return static_cast<Attempt*>(user)->on_progress(uploaded) ? 0 : 1;
}

struct CurlDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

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

std::string default_user_agent() {
  return std::string(program_name) + "/" + program_version + " libcurl/" + curl_version_info(CURLVERSION_NOW)->version;
}

// Statuses by which a server asks to be asked again later.
bool is_try_again_status(long status) {
  switch (status) {
    case 408: case 429: case 500: case 502: case 503: case 504: return true;
    default: return false;
  }
}

// How one try ended.
struct Outcome {
  bool done = false;  // the whole response arrived
  Failure failure;
  bool retryable = false;
  long retry_after_ms = -1;  // what the server asked for, if it did
};

Outcome failure_of(CURLcode code, CURL* curl, const char* detail, const Order& order, const Settings& settings) {
  std::string why = detail[0] != '\0' ? detail : curl_easy_strerror(code);
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST: {
      // Looked up again only to tell a name that does not exist from a
      // resolver that could not answer.
      const std::string host = host_of(order.uri);
      const bool temporary = platform::look_up_host(host.c_str()) != platform::NameLookup::not_found;
      return {false, {exit_host_not_found, "host not found: " + host}, temporary};
    }
    case CURLE_COULDNT_RESOLVE_PROXY:
      return {false, {exit_host_not_found, "proxy host not found: " + why}};
    case CURLE_COULDNT_CONNECT: {
      long os_error = 0;
      curl_easy_getinfo(curl, CURLINFO_OS_ERRNO, &os_error);
      if (os_error == ECONNREFUSED) return {false, {exit_connection_refused, "connection refused: " + why}, true};
      return {false, {exit_connection_refused, "cannot connect: " + why}, true};
    }
    case CURLE_OPERATION_TIMEDOUT:
      return {false, {exit_timeout, "timed out: " + why}, true};
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
      return {false, {exit_cut_short, "transfer cut short: " + why}, true};
    case CURLE_TOO_MANY_REDIRECTS:
      return {false, {exit_too_many_redirects,
                      "too many redirects (more than " + std::to_string(settings.max_redirects) + ")"}};
    case CURLE_FILESIZE_EXCEEDED:
      return {false, {exit_too_large, "page larger than " + std::to_string(settings.max_size) +
                                          " bytes (HTTPGET_MAX_SIZE)"}};
    case CURLE_URL_MALFORMAT:
      return {false, {exit_bad_order, "bad URI " + order.uri + ": " + why}};
    default:
      return {false, {exit_other_failure, "exchange failed: " + why}};
  }
}

// One try: the request goes out, the response comes into `attempt`.
Outcome try_once(CURL* curl, Attempt& attempt, const Order& order, const Settings& settings, char* detail) {
  detail[0] = '\0';
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &attempt);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &attempt);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &attempt);
  const CURLcode result = curl_easy_perform(curl);

  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  if (is_try_again_status(status)) {
    curl_off_t retry_after = 0;
    curl_easy_getinfo(curl, CURLINFO_RETRY_AFTER, &retry_after);
    std::string line = attempt.header().substr(0, attempt.header().find_first_of("\r\n"));
    Outcome outcome{false, {exit_try_again, "the server asks to try again: " + line}, true};
    if (retry_after > 0) outcome.retry_after_ms = static_cast<long>(std::min<curl_off_t>(retry_after, 86400) * 1000);
    return outcome;
  }
  if (result != CURLE_OK) {
    if (attempt.stopped().code != exit_done) return {false, attempt.stopped()};
    return failure_of(result, curl, detail, order, settings);
  }
  Outcome whole;
  whole.done = true;
  return whole;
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

  // The header file is claimed before the request goes out, so an
  // unwritable target costs no traffic; so is the first try's page file.
  platform::File header_file;
  if (platform::Status created = header_file.create(order.response_header.c_str()); !created) {
    failure = {exit_not_writable, "cannot create " + order.response_header + ": " + created.text()};
    return false;
  }

  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) {
    failure = {exit_other_failure, "libcurl cannot start"};
    return false;
  }
  CURL* c = curl.get();
  char detail[CURL_ERROR_SIZE] = "";
  const std::string agent = settings.user_agent.empty() ? default_user_agent() : settings.user_agent;
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, detail);
  curl_easy_setopt(c, CURLOPT_URL, order.uri.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_USERAGENT, agent.c_str());
  // The codings are decoded here, where a stream that ends early is seen.
  curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, accepted_codings());
  curl_easy_setopt(c, CURLOPT_HTTP_CONTENT_DECODING, 0L);
  // Cookies live for the exchange: a redirect gets those its response set.
  curl_easy_setopt(c, CURLOPT_COOKIEFILE, "");
  if (!settings.ca_bundle.empty()) {
    curl_easy_setopt(c, CURLOPT_CAINFO, settings.ca_bundle.c_str());
    curl_easy_setopt(c, CURLOPT_CAPATH, nullptr);
  }
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, settings.connect_timeout_ms);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, settings.timeout_ms);
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(settings.max_size));
  if (settings.max_redirects > 0) {
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, settings.max_redirects);
  }
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);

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

  // Each try has a page file of its own; the last one's header is stored.
  std::unique_ptr<Attempt> attempt;
  Outcome outcome;
  for (long tries = 1;; ++tries) {
    attempt = std::make_unique<Attempt>(c, settings);
    if (!attempt->open_page(order.response_body, why)) {
      outcome = {false, {exit_not_writable, why}};
      break;
    }
    outcome = try_once(c, *attempt, order, settings, detail);
    if (outcome.done || !outcome.retryable) break;
    if (tries > settings.retries) {
      if (tries > 1) outcome.failure.reason += " (" + std::to_string(tries) + " tries)";
      break;
    }
    // Pauses grow: the wait, then twice as long, and so on; a server's
    // Retry-After is kept to when it is not beyond the cap.
    if (outcome.retry_after_ms > settings.retry_after_max_ms) {
      outcome.failure.reason += " (it asks to wait " + std::to_string(outcome.retry_after_ms / 1000) +
                                " s, more than HTTPGET_RETRY_AFTER_MAX)";
      break;
    }
    const long pause_ms = std::max(settings.retry_wait_ms << std::min(tries - 1, 20L), outcome.retry_after_ms);
    attempt.reset();  // its page file goes first
    std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms));
  }

  const std::string& header = attempt->header();
  (void)header_file.write(header.data(), header.size());  // the close tells
  const platform::Status header_written = header_file.close();
  if (!outcome.done) {
    failure = outcome.failure;
    return false;
  }
  if (!header_written) {
    failure = {exit_not_writable, "cannot write " + order.response_header + ": " + header_written.text()};
    return false;
  }
  return attempt->commit(failure);
}

}  // namespace httpget
