// The order file: one HTTP exchange described in a DOS text file of
// "Key: value" lines.
//
//   Method: GET | POST
//   Request-Entity-Header: <DOS path>   (POST only) header lines to send
//   Request-Entity-Body: <DOS path>     (POST only) the entity to send
//   Response-Header: <DOS path>         receives the response's header lines
//   Response-Entity-Body: <DOS path>    receives the response's body
//   URI: http://... | https://...
#pragma once
#include <string>
#include <string_view>

#include "httpget/result.h"

namespace httpget {

struct Order {
  enum class Method { get, post };
  Method method = Method::get;
  std::string request_header;   // POST only
  std::string request_body;     // POST only
  std::string response_header;
  std::string response_body;
  std::string uri;
};

// The longest line an order file may hold; a URI or path is far shorter.
constexpr std::size_t order_line_limit = 8192;
// The largest order file read; anything bigger is not an order.
constexpr std::size_t order_size_limit = 65536;

// Parses the text of an order file as DOS text reading leaves it (no CR, cut
// at Ctrl-Z). Fails (exit_bad_order, with the reason) when the order is
// unusable: a line that is not "Key: value", an unknown or repeated key, a
// missing key, an empty value, a control character, an unknown method, a
// URI that is not http or https.
Result<Order> parse_order_text(std::string_view text);

// Reads the order file at a DOS path and parses it. Fails (exit_bad_order:
// "cannot read order file ..." or "bad order file ...: why") when it cannot
// be read or is unusable.
Result<Order> read_order_file(const char* dos_path);

}  // namespace httpget
