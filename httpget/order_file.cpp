/*
 * Turns an order file into an Order in two stages: the file is read whole into a string under a
 * size limit, then that text is parsed. Parsing first collects the values line by line, with a
 * flag for each key seen, and then checks the set as a whole, because the method decides which
 * keys must be there. The first problem found ends the work; parsing words the reason and the
 * reading stage puts the path in front of it.
 */
#include "httpget/order_file.h"

#include <array>
#include <cstring>
#include <string>

#include "platform/file.h"
#include "platform/text_stream.h"

namespace httpget {

namespace {

// These values index key_names and the seen and values arrays of the parser, so their order must
// match key_names. key_count stays last: it sizes the arrays and marks a name that matched
// nothing.
enum Key { key_method, key_request_header, key_request_body, key_response_header,
           key_response_body, key_uri, key_count };

constexpr std::array<const char*, key_count> key_names = {
    "Method", "Request-Entity-Header", "Request-Entity-Body",
    "Response-Header", "Response-Entity-Body", "URI"};

// Folds only ASCII A to Z, whatever the locale; all other bytes must be equal.
bool same_ignoring_case(std::string_view a, const char* b) {
  if (a.size() != std::strlen(b)) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

bool starts_ignoring_case(std::string_view text, const char* prefix) {
  std::size_t n = std::strlen(prefix);
  return text.size() >= n && same_ignoring_case(text.substr(0, n), prefix);
}

// Tab and the bytes from 0x80 up pass, so a value may hold a non-ASCII path.
bool is_control(unsigned char c) { return (c < 0x20 && c != '\t') || c == 0x7F; }

// A piece of foreign text fit to quote in a one-line message.
std::string quoted(std::string_view text) {
  constexpr std::size_t shown = 40;
  std::string q = "\"";
  q.append(text.substr(0, shown));
  if (text.size() > shown) q += "...";
  return q + "\"";
}

std::string line_label(std::size_t number) { return "line " + std::to_string(number) + ": "; }

Failure bad_order(std::string why) { return {exit_bad_order, std::move(why)}; }

}  // namespace

Result<Order> parse_order_text(std::string_view text) {
  Order order;
  std::array<bool, key_count> seen{};
  std::array<std::string, key_count> values;
  std::size_t number = 0;
  while (!text.empty()) {
    std::size_t lf = text.find('\n');
    // With no newline left, lf is npos and substr takes the rest, so a last line without a line
    // end still counts.
    std::string_view line = text.substr(0, lf);
    text = lf == std::string_view::npos ? std::string_view() : text.substr(lf + 1);
    // Counted before empty lines are skipped, so a message gives the line's true place in the
    // file.
    ++number;
    if (line.empty()) continue;
    if (line.size() > order_line_limit)
      return bad_order(line_label(number) + "longer than " + std::to_string(order_line_limit) + " bytes");
    for (char c : line)
      if (is_control(static_cast<unsigned char>(c)))
        return bad_order(line_label(number) + "holds a control character");
    std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0)
      return bad_order(line_label(number) + "not a \"Key: value\" line");
    // The name is not trimmed: "Method : GET" yields "Method " and fails as an unknown key.
    std::string_view name = line.substr(0, colon);
    int key = 0;
    while (key < key_count && !same_ignoring_case(name, key_names[key])) ++key;
    if (key == key_count)
      return bad_order(line_label(number) + "unknown key " + quoted(name));
    if (seen[key])
      return bad_order(line_label(number) + key_names[key] + " given twice");
    // Only leading blanks go. "Method: GET " keeps its last space and is refused below as an
    // unknown method.
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    if (value.empty())
      return bad_order(line_label(number) + (key == key_uri ? "empty URI" : std::string(key_names[key]) + " has no value"));
    seen[key] = true;
    values[key] = std::string(value);
  }

  if (!seen[key_method])
    return bad_order("missing key Method");
  if (values[key_method] == "GET") {
    order.method = Order::Method::get;
  } else if (values[key_method] == "POST") {
    order.method = Order::Method::post;
  } else {
    return bad_order("unknown method " + quoted(values[key_method]));
  }
  bool post = order.method == Order::Method::post;
  // POST needs both request files; a GET that names either is refused rather than having it
  // ignored.
  for (int key : {key_request_header, key_request_body}) {
    if (post && !seen[key])
      return bad_order(std::string("missing key ") + key_names[key] + " for a POST request");
    if (!post && seen[key])
      return bad_order(std::string(key_names[key]) + " given for a GET request");
  }
  for (int key : {key_response_header, key_response_body, key_uri})
    if (!seen[key])
      return bad_order(std::string("missing key ") + key_names[key]);
  const std::string& uri = values[key_uri];
  if (!starts_ignoring_case(uri, "http://") && !starts_ignoring_case(uri, "https://"))
    return bad_order("URI " + quoted(uri) + " is not an http:// or https:// address");
  order.request_header = std::move(values[key_request_header]);
  order.request_body = std::move(values[key_request_body]);
  order.response_header = std::move(values[key_response_header]);
  order.response_body = std::move(values[key_response_body]);
  order.uri = uri;
  return order;
}

Result<Order> read_order_file(const char* dos_path) {
  platform::TextReader reader;
  if (platform::Status opened = reader.open(dos_path); !opened)
    return bad_order(std::string("cannot read order file ") + dos_path + ": " + opened.text());
  std::string text;
  for (int c; (c = reader.get()) >= 0;) {
    // Tested before the byte is added: a text of exactly order_size_limit bytes passes, and one
    // byte more fails.
    if (text.size() == order_size_limit)
      return bad_order(std::string("bad order file ") + dos_path + ": larger than " +
              std::to_string(order_size_limit) + " bytes");
    text += static_cast<char>(c);
  }
  // The loop ends on any negative get(), so the status is asked before parsing; a text cut short
  // by a read error could otherwise pass for a whole order.
  if (!reader.status())
    return bad_order(std::string("cannot read order file ") + dos_path + ": " + reader.status().text());
  Result<Order> order = parse_order_text(text);
  if (order) return order;
  return bad_order(std::string("bad order file ") + dos_path + ": " + order.failure().reason);
}

}  // namespace httpget
