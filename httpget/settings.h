// Settings of httpget.exe, taken from the environment (the order file only
// describes the exchange):
//
//   HTTPGET_CONNECT_TIMEOUT  seconds allowed to resolve and connect (default 30)
//   HTTPGET_TIMEOUT          seconds allowed for the whole exchange; 0 means
//                            no limit (default 300)
//   HTTPGET_MAX_REDIRECTS    redirects followed before giving up (default 10);
//                            0 follows none and stores the redirect response
//
// Timeouts may have a fraction ("0.5"). The proxy variables (http_proxy,
// https_proxy, all_proxy, no_proxy) are honoured by libcurl itself.
#pragma once
#include <string>

namespace httpget {

struct Settings {
  long connect_timeout_ms = 30'000;
  long timeout_ms = 300'000;  // 0: no limit
  long max_redirects = 10;
};

// Fills `settings` from the environment. False, with the reason, when a
// variable is set to something that is not a fitting number.
bool load_settings(Settings& settings, std::string& error);

}  // namespace httpget
