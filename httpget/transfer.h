// The HTTP transport under one try of the exchange: libcurl on POSIX
// (curl_transfer.cpp), WinHTTP on Windows (winhttp_transfer.cpp), chosen by
// the build. Everything around it (the tries, the limits, the content
// decoding, the page and header files) is the exchange's (exchange.cpp), the
// same on every host.
#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "httpget/result.h"
#include "httpget/order_file.h"
#include "httpget/request_entity.h"
#include "httpget/settings.h"

namespace httpget {

// Starts the transport for the whole run, before any exchange.
Result<> start_transport();
void stop_transport();
// Its name and version, for --version.
std::string transport_version();
// The User-Agent sent when HTTPGET_USER_AGENT names none.
std::string default_user_agent();
// The host that `uri` names; fails (exit_bad_order, "bad URI ...") when it
// is not a URI this transport sends.
Result<std::string> host_of(const std::string& uri);

// What a try hands on as the response arrives.
class ResponseSink {
 public:
  // One header line with its line end; a status line ("HTTP/...") begins a
  // response, and a redirect's or an interim response's lines may come
  // before the final one's.
  virtual void header_line(std::string_view line) = 0;
  // Bytes of the body as they arrive, still in their content coding.
  // False stops the transfer.
  virtual bool body_bytes(const char* data, std::size_t n) = 0;
  // Called now and then with the bytes sent so far, and whether the
  // connection stands yet. False stops the transfer.
  virtual bool progress(long long uploaded, bool connected) = 0;

 protected:
  ~ResponseSink() = default;
};

// How a try's transfer ended.
struct TransferResult {
  bool completed = false;    // the whole response arrived
  Failure failure;           // why not, unless the sink stopped it
  bool retryable = false;    // a failure that may pass
  long status = 0;           // the final response's HTTP status; 0 when none came
  long retry_after_ms = -1;  // what its Retry-After asks for; -1 when nothing
};

// A try that failed; `retryable` when the failure may pass.
TransferResult failed(Failure failure, bool retryable = false);
// The failures that the exchange and every transport name alike.
Failure host_not_found(const std::string& host);
Failure too_many_redirects(const Settings& settings);
Failure too_large(const Settings& settings);

// The request of one exchange, sent once per try.
class Transfer {
 public:
  Transfer();
  ~Transfer();
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  // Sets up the request of `order` (with `entity` for a POST) as the
  // settings ask.
  Result<> prepare(const Order& order, const RequestEntity& entity, const Settings& settings);
  // One try: the request goes out and the response comes into `sink`.
  TransferResult run(ResponseSink& sink);

  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace httpget
