// Any bytes as an order file of httpget.exe: the reader never crashes, an
// accepted order is complete and clean, and reading the bytes from a file
// (DOS text: CR dropped, Ctrl-Z ends) agrees with parsing that text.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "httpget/order_file.h"

namespace {

bool clean(const std::string& value) {
  if (value.empty() || value.front() == ' ' || value.front() == '\t') return false;
  for (unsigned char c : value)
    if ((c < 0x20 && c != '\t') || c == 0x7F) return false;
  return true;
}

const std::string& order_path() {
  static const std::string path = [] {
    auto dir = std::filesystem::temp_directory_path() /
               ("fuzz_httpget." + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dir);
    static const std::filesystem::path made = dir;
    std::atexit([] { std::error_code ec; std::filesystem::remove_all(made, ec); });
    return (dir / "order").string();
  }();
  return path;
}

}  // namespace


extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  std::string text;
  for (char c : bytes) {
    if (c == '\x1a') break;
    if (c != '\r') text += c;
  }

  httpget::Order order;
  std::string error;
  bool parsed = httpget::parse_order_text(text, order, error);
  if (parsed) {
    bool post = order.method == httpget::Order::Method::post;
    if (!clean(order.uri) || !clean(order.response_header) || !clean(order.response_body)) std::abort();
    if (post != (clean(order.request_header) && clean(order.request_body))) std::abort();
    if (!post && !(order.request_header.empty() && order.request_body.empty())) std::abort();
    if (order.uri.compare(0, 7, "http://") != 0 && order.uri.compare(0, 8, "https://") != 0) {
      std::string lower = order.uri.substr(0, 8);
      for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (lower.compare(0, 7, "http://") != 0 && lower.compare(0, 8, "https://") != 0) std::abort();
    }
  } else if (error.empty()) {
    std::abort();
  }

  if (text.size() <= httpget::order_size_limit) {
    { std::ofstream(order_path(), std::ios::binary | std::ios::trunc) << bytes; }
    httpget::Order from_file;
    std::string file_error;
    bool read = httpget::read_order_file(order_path().c_str(), from_file, file_error);
    if (read != parsed) std::abort();
    if (read && (from_file.uri != order.uri || from_file.response_body != order.response_body ||
                 from_file.request_body != order.request_body))
      std::abort();
  }
  return 0;
}
