// Settings of httpget.exe, taken from the environment (the order file only
// describes the exchange):
//
//   HTTPGET_CONNECT_TIMEOUT  seconds allowed to resolve and connect (default 30)
//   HTTPGET_TIMEOUT          seconds allowed for one try of the exchange; 0
//                            means no limit (default 300)
//   HTTPGET_MAX_REDIRECTS    redirects followed before giving up (default 10);
//                            0 follows none and stores the redirect response
//   HTTPGET_RETRIES          tries after the first one when the server says
//                            "try again" or the network fails (default 2)
//   HTTPGET_RETRY_WAIT       seconds before the first retry, doubled before
//                            each further one (default 1)
//   HTTPGET_RETRY_AFTER_MAX  the longest Retry-After waited for, in seconds;
//                            a server asking for longer ends the tries (30)
//   HTTPGET_MAX_SIZE         the largest page stored, in bytes, decoded or
//                            as it arrives (default 64 MiB)
//   HTTPGET_STALL_TIME       seconds a transfer may stay below the stall
//                            speed; 0 turns the check off (default 30)
//   HTTPGET_STALL_SPEED      that speed, in bytes a second (default 256)
//   HTTPGET_USER_AGENT       the User-Agent sent (default: the program's name
//                            and version and libcurl's)
//   HTTPGET_CA_BUNDLE        a PEM file of the certificate authorities to
//                            trust instead of the system's
//
// Seconds may have a fraction ("0.5"). The proxy variables (http_proxy,
// https_proxy, all_proxy, no_proxy) are honoured by libcurl itself.
#pragma once
#include <string>

#include "httpget/result.h"

namespace httpget {

struct Settings {
  long connect_timeout_ms = 30'000;
  long timeout_ms = 300'000;  // 0: no limit
  long max_redirects = 10;
  long retries = 2;
  long retry_wait_ms = 1'000;
  long retry_after_max_ms = 30'000;
  long long max_size = 64LL << 20;
  long stall_time_ms = 30'000;  // 0: no check
  long stall_speed = 256;
  std::string user_agent;  // empty: the default
  std::string ca_bundle;   // host path; empty: the system's
};

// The settings the environment gives. Fails (exit_bad_order, with the
// reason) when a variable is set to something that is not a fitting value.
Result<Settings> load_settings();

}  // namespace httpget
