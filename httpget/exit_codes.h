// Exit codes of httpget.exe.
//
// webpatrol only tells 0 from the rest; the other codes name the reason for a
// person or a script, and the one line on standard error says it in words.
//
//   0  the exchange completed with a whole page, whatever the HTTP status (a
//      404 page is stored as the server sent it), except the statuses that
//      ask to try again (code 10)
//   1  bad command line, order file or setting (HTTPGET_* variable)
//   2  a request entity file (Request-Entity-Header, Request-Entity-Body) is
//      missing, unreadable or holds a line that is not a header line
//   3  host not found (also a proxy host)
//   4  connection refused, or the host could not be reached
//   5  timed out (connect or overall time limit)
//   6  transfer cut short: the connection ended before the whole response
//   7  a response file could not be created or written
//   8  too many redirects
//   9  any other failure of the exchange (TLS, protocol error, libcurl, no
//      memory)
//  10  the server kept answering "try again" (408, 429, 500, 502, 503, 504)
//      through every retry
//  11  the body's content coding is unknown, damaged, or its stream ends
//      early
//  12  the page is larger than HTTPGET_MAX_SIZE
//  13  the transfer stalled: less than HTTPGET_STALL_SPEED bytes a second
//      for HTTPGET_STALL_TIME seconds
//
// Codes 3 to 6 and 10 are retried (HTTPGET_RETRIES) before they are given;
// host not found only when the resolver called its failure temporary.
#pragma once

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
  exit_try_again = 10,
  exit_bad_coding = 11,
  exit_too_large = 12,
  exit_stalled = 13,
};

}  // namespace httpget
