// Exit codes of httpget.exe.
//
// webpatrol only tells 0 from the rest; the other codes name the reason for a
// person or a script, and the one line on standard error says it in words.
//
//   0  the exchange completed, whatever the HTTP status (a 404 page is stored
//      as the server sent it)
//   1  bad command line, order file or setting (HTTPGET_* variable)
//   2  a request entity file (Request-Entity-Header, Request-Entity-Body) is
//      missing, unreadable or holds a line that is not a header line
//   3  host not found (also a proxy host)
//   4  connection refused, or the host could not be reached
//   5  timed out (connect or overall time limit)
//   6  transfer cut short: the connection ended before the whole response
//   7  a response file could not be created or written
//   8  too many redirects
//   9  any other failure of the exchange (TLS, protocol error, libcurl)
#pragma once
#include <string>

namespace httpget {

enum ExitCode : int {
  exit_done = 0,
  exit_bad_order = 1,
  exit_entity_unreadable = 2,
  exit_host_not_found = 3,
  exit_connection_refused = 4,
  exit_timeout = 5,
  exit_cut_short = 6,
  exit_not_writable = 7,
  exit_too_many_redirects = 8,
  exit_other_failure = 9,
};

// Why a run did not complete: the exit code and the line for standard error
// (without the program name and the line end).
struct Failure {
  int code = exit_done;
  std::string reason;
};

}  // namespace httpget
