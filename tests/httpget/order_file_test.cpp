/*
 * Feeds order texts, lines of "Key: value", to parse_order_text and checks either the fields it
 * gives or the exact reason for its refusal. One sound GET text and one sound POST text are the
 * base, and many refusal cases are made from them by cutting out or swapping a single piece. The
 * last test goes through read_order_file, where line ends, an end-of-text byte, a missing file and
 * the size limit come into play.
 */
#include "httpget/order_file.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/files.h"

namespace {

using httpget::Order;

const std::string get_order =
    "Method: GET\n"
    "Response-Header: C:\\TMP\\_RESHED_.$$$\n"
    "Response-Entity-Body: C:\\LOG\\00000057.htm\n"
    "URI: http://bbs.example/read.cgi?no=57\n";

const std::string post_order =
    "Method: POST\n"
    "Request-Entity-Header: C:\\TMP\\_REQHED_.$$$\n"
    "Request-Entity-Body: C:\\TMP\\_REQBOD_.$$$\n"
    "Response-Header: C:\\TMP\\_RESHED_.$$$\n"
    "Response-Entity-Body: C:\\TMP\\_HTML_.$$$\n"
    "URI: https://bbs.example/read.cgi\n";

TEST(OrderFile, ReadsTheOrdersWebpatrolWrites) {
  httpget::Result<Order> parsed = httpget::parse_order_text(get_order);
  ASSERT_TRUE(parsed) << parsed.failure().reason;
  Order order = parsed.value();
  EXPECT_EQ(order.method, Order::Method::get);
  EXPECT_EQ(order.response_header, "C:\\TMP\\_RESHED_.$$$");
  EXPECT_EQ(order.response_body, "C:\\LOG\\00000057.htm");
  EXPECT_EQ(order.uri, "http://bbs.example/read.cgi?no=57");
  // The text has no request keys; that leaves the field empty here and is an error only for POST.
  EXPECT_TRUE(order.request_header.empty());

  parsed = httpget::parse_order_text(post_order);
  ASSERT_TRUE(parsed) << parsed.failure().reason;
  order = parsed.value();
  EXPECT_EQ(order.method, Order::Method::post);
  EXPECT_EQ(order.request_header, "C:\\TMP\\_REQHED_.$$$");
  EXPECT_EQ(order.request_body, "C:\\TMP\\_REQBOD_.$$$");
  EXPECT_EQ(order.response_body, "C:\\TMP\\_HTML_.$$$");
}

TEST(OrderFile, KeepsValuesAsWrittenAndToleratesOrderAndCase) {
  // Values keep trailing blanks and Shift-JIS bytes (0x95 0x5C is a
  // character whose second byte is a backslash); keys are found in any
  // order and case; empty lines and a last line without its end are fine.
  std::string text =
      "uri:\thttp://bbs.example/x \n\n"
      "RESPONSE-HEADER: D:\\\x95\x5C\\h\n"
      "Response-Entity-Body: D:\\\x95\x5C\\b.htm\n"
      "Method: GET";
  // The tab after "uri:" is dropped as the gap before the value, while the blank before the line
  // end stays part of it.
  const httpget::Result<Order> parsed = httpget::parse_order_text(text);
  ASSERT_TRUE(parsed) << parsed.failure().reason;
  const Order& order = parsed.value();
  EXPECT_EQ(order.uri, "http://bbs.example/x ");
  EXPECT_EQ(order.response_header, "D:\\\x95\x5C\\h");
  EXPECT_EQ(order.response_body, "D:\\\x95\x5C\\b.htm");
}

TEST(OrderFile, RejectsUnusableOrdersWithTheReason) {
  // The line passed in includes its "\n", or an empty line would stay behind. If it does not occur
  // in the text, find gives npos and erase throws std::out_of_range, so a mistyped case cannot
  // pass unnoticed.
  auto without = [](const std::string& text, const std::string& line) {
    std::string t = text;
    t.erase(t.find(line), line.size());
    return t;
  };
  auto replaced = [](const std::string& text, const std::string& from, const std::string& to) {
    std::string t = text;
    t.replace(t.find(from), from.size(), to);
    return t;
  };
  // Strings with a length, because two texts hold NUL bytes: "re\0d.cgi" has 8 bytes but would end
  // after "re" as a C string. The last case has 14 bytes before its run of 8192, so its line of
  // 8206 bytes is over the limit.
  struct Case {
    std::string text, reason;
  } cases[] = {
      {"", "missing key Method"},
      {without(get_order, "Method: GET\n"), "missing key Method"},
      {without(get_order, "URI: http://bbs.example/read.cgi?no=57\n"), "missing key URI"},
      {without(get_order, "Response-Header: C:\\TMP\\_RESHED_.$$$\n"), "missing key Response-Header"},
      {without(get_order, "Response-Entity-Body: C:\\LOG\\00000057.htm\n"), "missing key Response-Entity-Body"},
      {without(post_order, "Request-Entity-Body: C:\\TMP\\_REQBOD_.$$$\n"),
       "missing key Request-Entity-Body for a POST request"},
      {without(post_order, "Request-Entity-Header: C:\\TMP\\_REQHED_.$$$\n"),
       "missing key Request-Entity-Header for a POST request"},
      {replaced(post_order, "POST", "GET"), "Request-Entity-Header given for a GET request"},
      {replaced(get_order, "GET", "PUT"), "unknown method \"PUT\""},
      {replaced(get_order, "GET", "get"), "unknown method \"get\""},
      {replaced(get_order, "http://bbs.example/read.cgi?no=57", ""), "line 4: empty URI"},
      {replaced(get_order, "http://bbs.example/read.cgi?no=57", "  "), "line 4: empty URI"},
      {replaced(get_order, "C:\\LOG\\00000057.htm", ""), "line 3: Response-Entity-Body has no value"},
      {replaced(get_order, "http://", "file://"),
       "URI \"file://bbs.example/read.cgi?no=57\" is not an http:// or https:// address"},
      {replaced(get_order, "http://bbs.example/read.cgi?no=57", "/etc/passwd"),
       "URI \"/etc/passwd\" is not an http:// or https:// address"},
      {get_order + "URI: http://other.example/\n", "line 5: URI given twice"},
      {get_order + "Referer: http://x/\n", "line 5: unknown key \"Referer\""},
      {"Method GET\n", "line 1: not a \"Key: value\" line"},
      {": GET\n", "line 1: not a \"Key: value\" line"},
      {replaced(get_order, "read.cgi", std::string("re\0d.cgi", 8)), "line 4: holds a control character"},
      {replaced(get_order, "read.cgi", "re\x1b[2Jd.cgi"), "line 4: holds a control character"},
      {std::string("\x7f" "ELF\x02\x01\x01\0\0\0", 10), "line 1: holds a control character"},
      {"Method: GET\nURI: http://x/" + std::string(httpget::order_line_limit, 'a') + "\n",
       "line 2: longer than 8192 bytes"},
  };
  for (const Case& c : cases) {
    const httpget::Result<Order> parsed = httpget::parse_order_text(c.text);
    ASSERT_FALSE(parsed) << c.text;
    EXPECT_EQ(parsed.failure().code, httpget::exit_bad_order);
    // The code is the same for each case, so only the full reason, line number included, tells the
    // causes apart.
    EXPECT_EQ(parsed.failure().reason, c.reason) << c.text;
  }
}

TEST(OrderFile, ReadsTheFileAsDosText) {
  testing_support::ScratchDir dir;
  std::string crlf;
  for (char ch : get_order) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
  // Byte 0x1A ends a DOS text. If reading went on behind it, the second URI would make the order
  // fail.
  testing_support::write_file(dir / "order", crlf + "\x1aURI: ignored behind the end of the text\n");
  const httpget::Result<Order> read = httpget::read_order_file((dir / "order").c_str());
  ASSERT_TRUE(read) << read.failure().reason;
  EXPECT_EQ(read.value().uri, "http://bbs.example/read.cgi?no=57");

  const httpget::Result<Order> absent = httpget::read_order_file((dir / "absent").c_str());
  ASSERT_FALSE(absent);
  EXPECT_EQ(absent.failure().reason, "cannot read order file " + (dir / "absent") + ": No such file or directory");

  // One byte over the limit, and nothing but line ends, so no overlong line can be the cause of
  // the refusal.
  testing_support::write_file(dir / "huge", std::string(httpget::order_size_limit + 1, '\n'));
  const httpget::Result<Order> huge = httpget::read_order_file((dir / "huge").c_str());
  ASSERT_FALSE(huge);
  EXPECT_EQ(huge.failure().reason, "bad order file " + (dir / "huge") + ": larger than 65536 bytes");
}

}  // namespace
