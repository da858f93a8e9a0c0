// One try of the exchange on the system's libcurl, asked for HTTP and HTTPS only.
#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "httpget/content_decoder.h"
#include "httpget/transfer.h"
#include "httpget/version.h"
#include "platform/name_lookup.h"

namespace httpget {

namespace {

// What libcurl hands back to the three callbacks as their user pointer; it lives on the stack of
// run() for one transfer.
struct Callbacks {
  CURL* curl;
  ResponseSink* sink;
};

// The bytes arrive still compressed, as prepare() turns libcurl's own decoding off.
extern "C" std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  const std::size_t n = size * count;
  // A short count makes libcurl end the transfer with CURLE_WRITE_ERROR.
  return static_cast<Callbacks*>(user)->sink->body_bytes(data, n) ? n : 0;
}

// Called for every header line, status lines and those of redirect responses included. It reports
// all bytes as taken, so the sink cannot stop the transfer from here.
extern "C" std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  static_cast<Callbacks*>(user)->sink->header_line(std::string_view(data, size * count));
  return size * count;
}

// The connect time stays zero until a connection is made, which tells the sink whether the
// exchange has got that far. A nonzero return makes libcurl abort the transfer.
extern "C" int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded) {
  auto* callbacks = static_cast<Callbacks*>(user);
  curl_off_t connect_time = 0;
  curl_easy_getinfo(callbacks->curl, CURLINFO_CONNECT_TIME_T, &connect_time);
  return callbacks->sink->progress(static_cast<long long>(uploaded), connect_time != 0) ? 0 : 1;
}

struct CurlDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// Turns libcurl's code into the program's exit code and message. A true second argument to
// failed() marks the failure as temporary; the others leave it out.
TransferResult failure_of(CURLcode code, CURL* curl, const char* detail, const Order& order,
                          const Settings& settings) {
  // libcurl may leave the error buffer empty, in which case its general text for the code has to
  // do.
  std::string why = detail[0] != '\0' ? detail : curl_easy_strerror(code);
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST: {
      // Looked up again only to tell a name that does not exist from a
      // resolver that could not answer.
      const Result<std::string> host = host_of(order.uri);
      const std::string name = host ? host.value() : std::string();
      // Only a definite "not found" makes the failure permanent; any other answer, even a
      // successful lookup, counts as temporary.
      const bool temporary = platform::look_up_host(name.c_str()) != platform::NameLookup::not_found;
      return failed(host_not_found(name), temporary);
    }
    case CURLE_COULDNT_RESOLVE_PROXY:
      return failed({exit_host_not_found, "proxy host not found: " + why});
    case CURLE_COULDNT_CONNECT: {
      // libcurl has one code for all failed connections, so the system's error number tells a
      // refusal from the rest. Both give the same exit code and differ in the message.
      long os_error = 0;
      curl_easy_getinfo(curl, CURLINFO_OS_ERRNO, &os_error);
      if (os_error == ECONNREFUSED) return failed({exit_connection_refused, "connection refused: " + why}, true);
      return failed({exit_connection_refused, "cannot connect: " + why}, true);
    }
    case CURLE_OPERATION_TIMEDOUT:
      return failed({exit_timeout, "timed out: " + why}, true);
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
      return failed({exit_cut_short, "transfer cut short: " + why}, true);
    case CURLE_TOO_MANY_REDIRECTS:
      return failed(too_many_redirects(settings));
    case CURLE_FILESIZE_EXCEEDED:
      return failed(too_large(settings));
    case CURLE_URL_MALFORMAT:
      return failed({exit_bad_order, "bad URI " + order.uri + ": " + why});
    // Transfers stopped by on_body or on_progress land here too, as their codes have no case
    // above.
    default:
      return failed({exit_other_failure, "exchange failed: " + why});
  }
}

}  // namespace

// Sets up libcurl's process-wide state, so it belongs before any transfer, with one
// stop_transport() for each success.
Result<> start_transport() {
  if (curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK) return {};
  return Failure{exit_other_failure, "libcurl cannot start"};
}

void stop_transport() { curl_global_cleanup(); }

// libcurl's version and the versions of the libraries that an exchange of
// http or https meets in it. Not curl_version(): that names every library
// libcurl was built with, and asking OpenLDAP for its version starts SASL
// and its plugins, a fifth of what a run of --version took.
std::string transport_version() {
  const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
  // The TLS library's text carries its name already.
  const std::pair<const char*, const char*> parts[] = {
      {"", info->ssl_version},        {"zlib/", info->libz_version}, {"brotli/", info->brotli_version},
      {"zstd/", info->zstd_version},  {"libidn2/", info->libidn},    {"nghttp2/", info->nghttp2_version},
  };
  std::string version = std::string("libcurl/") + info->version;
  // A library that this libcurl was built without has a null text and is left out.
  for (const auto& [name, text] : parts)
    if (text != nullptr && *text != '\0') version.append(" ").append(name).append(text);
  return version;
}

std::string default_user_agent() {
  return std::string(program_name) + "/" + program_version + " libcurl/" + curl_version_info(CURLVERSION_NOW)->version;
}

// Uses libcurl's own URL parser, so the host is read by the same rules as in the transfer itself.
Result<std::string> host_of(const std::string& uri) {
  CURLU* url = curl_url();
  char* part = nullptr;
  // A failed allocation is given a code of its own, so that the steps below need to look only at
  // code.
  CURLUcode code = url == nullptr ? CURLUE_OUT_OF_MEMORY : curl_url_set(url, CURLUPART_URL, uri.c_str(), 0);
  if (code == CURLUE_OK) code = curl_url_get(url, CURLUPART_HOST, &part, 0);
  std::string host;
  if (code == CURLUE_OK) {
    host = part;
    // The string was allocated by libcurl and must go back through curl_free once copied.
    curl_free(part);
  }
  curl_url_cleanup(url);
  if (code != CURLUE_OK || host.empty())
    return Failure{exit_bad_order, "bad URI " + uri + ": " + (code != CURLUE_OK ? curl_url_strerror(code) : "")};
  return host;
}

struct Transfer::State {
  std::unique_ptr<CURL, CurlDeleter> curl;
  std::unique_ptr<curl_slist, SlistDeleter> headers;
  // libcurl writes its error text here during a transfer, so the buffer has to live as long as the
  // handle uses it.
  char detail[CURL_ERROR_SIZE] = "";
  std::string agent;
  // Neither object is owned: both are read again in run() and must still exist then.
  const Order* order = nullptr;
  const Settings* settings = nullptr;
};

Transfer::Transfer() : state_(std::make_unique<State>()) {}
Transfer::~Transfer() = default;

// Must succeed before run(). It starts from a new handle each time, so no option or cookie of an
// earlier try carries over. The order, the entity and the settings have to outlive the run,
// because pointers to them or into them are kept.
Result<> Transfer::prepare(const Order& order, const RequestEntity& entity, const Settings& settings) {
  State& s = *state_;
  s.order = &order;
  s.settings = &settings;
  s.curl.reset(curl_easy_init());
  if (!s.curl) return Failure{exit_other_failure, "libcurl cannot start"};
  CURL* c = s.curl.get();
  s.agent = settings.user_agent.empty() ? default_user_agent() : settings.user_agent;
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, s.detail);
  curl_easy_setopt(c, CURLOPT_URL, order.uri.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  // Keeps libcurl from using signals for its timeouts, which would disturb a program with several
  // threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_USERAGENT, s.agent.c_str());
  // The codings are decoded by the exchange, where a stream that ends early
  // is seen.
  curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, accepted_codings());
  // With this at 0 libcurl sends the Accept-Encoding header but passes the body on as it came.
  curl_easy_setopt(c, CURLOPT_HTTP_CONTENT_DECODING, 0L);
  // Cookies live for the exchange: a redirect gets those its response set.
  curl_easy_setopt(c, CURLOPT_COOKIEFILE, "");
  if (!settings.ca_bundle.empty()) {
    curl_easy_setopt(c, CURLOPT_CAINFO, settings.ca_bundle.c_str());
    // Clears the default certificate directory, so that only the given bundle decides which
    // servers are accepted.
    curl_easy_setopt(c, CURLOPT_CAPATH, nullptr);
  }
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, settings.connect_timeout_ms);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, settings.timeout_ms);
  // The limit applies to the body as sent; libcurl does not see its decoded size.
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(settings.max_size));
  // With no redirects allowed, following stays off and the 3xx response itself becomes the result,
  // rather than an error.
  if (settings.max_redirects > 0) {
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, settings.max_redirects);
  }
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, on_progress);
  // Progress reports are off by default, and without this line on_progress would not be called.
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);

  if (order.method == Order::Method::post) {
    curl_slist* list = nullptr;
    for (const std::string& line : entity.header_lines) list = curl_slist_append(list, line.c_str());
    // The body goes out at once rather than after a 100 Continue that
    // simple servers never send.
    list = curl_slist_append(list, "Expect:");
    // libcurl keeps only the pointer to the list, so the state holds it until the next POST is
    // prepared or the transfer is destroyed.
    s.headers.reset(list);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, list);
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    // The body is not copied. Its size is given separately, so it may contain zero bytes.
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, entity.body.data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(entity.body.size()));
  }
  return {};
}

TransferResult Transfer::run(ResponseSink& sink) {
  State& s = *state_;
  CURL* c = s.curl.get();
  // The handle keeps the address of this local, so the three data options are set afresh for each
  // run.
  Callbacks callbacks{c, &sink};
  // Cleared so that a failure without text of its own does not show that of an earlier run.
  s.detail[0] = '\0';
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &callbacks);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &callbacks);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &callbacks);
  const CURLcode code = curl_easy_perform(c);

  TransferResult result = code == CURLE_OK ? TransferResult{} : failure_of(code, c, s.detail, *s.order, *s.settings);
  result.completed = code == CURLE_OK;
  // Read after failures as well: a transfer cut short may already have a status, and it is 0 when
  // no response came.
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &result.status);
  curl_off_t retry_after = 0;
  curl_easy_getinfo(c, CURLINFO_RETRY_AFTER, &retry_after);
  // Capped at a day before the conversion: 120 seconds give 120000 ms, and the largest value,
  // 86400000, still fits a 32-bit long.
  if (retry_after > 0) result.retry_after_ms = static_cast<long>(std::min<curl_off_t>(retry_after, 86400) * 1000);
  return result;
}

}  // namespace httpget
