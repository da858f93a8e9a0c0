#include "httpget/exchange.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "httpget/content_decoder.h"
#include "httpget/page_file.h"
#include "httpget/transfer.h"
#include "platform/file.h"

namespace httpget {

namespace {

using Clock = std::chrono::steady_clock;

bool starts_ignoring_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char a = text[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (a != prefix[i]) return false;
  }
  return true;
}

bool ends_ignoring_case(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && starts_ignoring_case(text.substr(text.size() - suffix.size()), suffix);
}

// One try of the exchange: the latest response's header lines, its body on
// the way through the content decoder into the page file, and the watch
// over its size and speed.
class Attempt final : public ResponseSink, DecodedSink {
 public:
  explicit Attempt(const Settings& settings) : settings_(settings) {}

  Result<> open_page(const std::string& target) { return page_.open(target); }

  const std::string& header() const { return header_; }
  // Why the program's side stopped the transfer, if it did.
  const Failure& stopped() const { return stopped_; }
  Result<> commit() {
    // A body that ran to the connection's close cannot tell its end from a
    // cut: every coding it announces must hold a whole stream, even when no
    // byte came. A response that carries no body has none to decode.
    const bool ends_at_close = carries_body() && framed_by_close_;
    if (ends_at_close && !decoder_ready_) {
      if (Result<> set = decoder_.set_codings(content_encoding_); !set) return set;
      decoder_ready_ = true;
    }
    if (carries_body()) {
      if (Result<> finished = decoder_.finish(ends_at_close); !finished)
        return Failure{exit_bad_coding, "compressed body incomplete: " + finished.failure().reason + " (" +
                                            std::to_string(received_body_) + " bytes received)"};
    }
    return page_.commit();
  }

  void header_line(std::string_view line) override {
    received_ += line.size();
    if (line.substr(0, 5) == "HTTP/") {
      // A redirect's or an interim response's lines go when the next
      // status line arrives.
      header_.clear();
      content_encoding_.clear();
      read_status_line(line);
    } else if (starts_ignoring_case(line, "content-length:") || starts_ignoring_case(line, "transfer-encoding:")) {
      framed_by_close_ = false;  // a length or chunks mark the body's end
    } else if (starts_ignoring_case(line, "content-encoding:")) {
      std::string_view value = line.substr(17);
      while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) value.remove_suffix(1);
      if (!content_encoding_.empty()) content_encoding_ += ",";
      content_encoding_.append(value);
    }
    if (line != "\r\n" && line != "\n") header_.append(line);
  }

  // False stops the transfer; stopped() tells why.
  bool body_bytes(const char* data, std::size_t n) override {
    received_ += n;
    received_body_ += static_cast<long long>(n);
    if (received_body_ > settings_.max_size) return stop(too_large(settings_));
    if (!decoder_ready_) {
      if (Result<> set = decoder_.set_codings(content_encoding_); !set) return stop(set.failure());
      decoder_ready_ = true;
    }
    if (Result<> decoded = decoder_.decode(data, n, *this); !decoded) return stop(decoded.failure());
    return true;
  }

  Result<> take(const char* data, std::size_t n) override {
    stored_ += static_cast<long long>(n);
    if (stored_ > settings_.max_size) return too_large(settings_);
    return page_.write(data, n);
  }

  // Fewer than stall speed × stall time bytes in any stretch of stall time
  // since the connection stood is a stall. False stops the transfer.
  bool progress(long long uploaded, bool connected) override {
    if (settings_.stall_time_ms == 0) return true;
    const Clock::time_point now = Clock::now();
    const long long moved = received_ + uploaded;
    if (!connected_) {
      if (!connected) return true;
      connected_ = true;
      mark_time_ = now;
      mark_bytes_ = moved;
    }
    const long long wanted = settings_.stall_speed * settings_.stall_time_ms / 1000;
    if (moved - mark_bytes_ >= (wanted > 0 ? wanted : 1)) {
      mark_time_ = now;
      mark_bytes_ = moved;
    } else if (now - mark_time_ >= std::chrono::milliseconds(settings_.stall_time_ms)) {
      return stop({exit_stalled, "transfer stalled: fewer than " + std::to_string(wanted) + " bytes in " +
                                     seconds_text(settings_.stall_time_ms) + " s"});
    }
    return true;
  }

 private:
  // "HTTP/1.1 204 No Content": the status, and whether an HTTP/1 body may
  // run to the connection's close (later versions frame every body).
  void read_status_line(std::string_view line) {
    framed_by_close_ = line.substr(0, 7) == "HTTP/1.";
    status_ = 0;
    const std::size_t space = line.find(' ');
    if (space == std::string_view::npos) return;
    for (std::size_t i = space + 1; i < line.size() && i < space + 4 && line[i] >= '0' && line[i] <= '9'; ++i)
      status_ = status_ * 10 + (line[i] - '0');
  }
  // 1xx, 204 and 304 responses carry no body.
  bool carries_body() const { return status_ >= 200 && status_ != 204 && status_ != 304; }

  static std::string seconds_text(long ms) {
    std::string text = std::to_string(ms / 1000);
    if (ms % 1000 != 0) {
      text += '.';
      text += std::to_string(1000 + ms % 1000).substr(1);
    }
    return text;
  }

  bool stop(Failure why) {
    stopped_ = std::move(why);
    return false;
  }

  const Settings& settings_;
  PageFile page_;
  ContentDecoder decoder_;
  bool decoder_ready_ = false;
  std::string header_, content_encoding_;
  int status_ = 0;
  bool framed_by_close_ = false;
  long long received_ = 0, received_body_ = 0, stored_ = 0;
  bool connected_ = false;
  Clock::time_point mark_time_;
  long long mark_bytes_ = 0;
  Failure stopped_;
};

// Names under "invalid." never exist (RFC 6761); they fail at once, without
// asking a resolver that may be slow or out of reach.
bool is_reserved_invalid(std::string host) {
  if (!host.empty() && host.back() == '.') host.pop_back();
  return ends_ignoring_case(host, ".invalid") || (host.size() == 7 && ends_ignoring_case(host, "invalid"));
}

// Statuses by which a server asks to be asked again later.
bool is_try_again_status(long status) {
  switch (status) {
    case 408: case 429: case 500: case 502: case 503: case 504: return true;
    default: return false;
  }
}

// How one try ended.
struct Outcome {
  bool done = false;  // the whole response arrived
  Failure failure;
  bool retryable = false;
  long retry_after_ms = -1;  // what the server asked for, if it did
};

// One try: the request goes out, the response comes into `attempt`.
Outcome try_once(Transfer& transfer, Attempt& attempt) {
  const TransferResult result = transfer.run(attempt);
  if (is_try_again_status(result.status)) {
    std::string line = attempt.header().substr(0, attempt.header().find_first_of("\r\n"));
    Outcome outcome{false, {exit_try_again, "the server asks to try again: " + line}, true};
    if (result.retry_after_ms > 0) outcome.retry_after_ms = result.retry_after_ms;
    return outcome;
  }
  if (!result.completed) {
    if (attempt.stopped().code != exit_done) return {false, attempt.stopped()};
    return {false, result.failure, result.retryable};
  }
  Outcome whole;
  whole.done = true;
  return whole;
}

}  // namespace

Result<> run_exchange(const Order& order, const RequestEntity& entity, const Settings& settings) {
  const Result<std::string> host = host_of(order.uri);
  if (!host) return host.failure();
  if (is_reserved_invalid(host.value())) return host_not_found(host.value());

  // The header file is claimed before the request goes out, so an
  // unwritable target costs no traffic; so is the first try's page file.
  platform::File header_file;
  if (platform::Status created = header_file.create(order.response_header.c_str()); !created)
    return Failure{exit_not_writable, "cannot create " + order.response_header + ": " + created.text()};
  Transfer transfer;
  if (Result<> prepared = transfer.prepare(order, entity, settings); !prepared) return prepared;

  // Each try has a page file of its own; the last one's header is stored.
  std::unique_ptr<Attempt> attempt;
  Outcome outcome;
  for (long tries = 1;; ++tries) {
    attempt = std::make_unique<Attempt>(settings);
    if (Result<> opened = attempt->open_page(order.response_body); !opened) {
      outcome = {false, opened.failure()};
      break;
    }
    outcome = try_once(transfer, *attempt);
    if (outcome.done || !outcome.retryable) break;
    if (tries > settings.retries) {
      if (tries > 1) outcome.failure.reason += " (" + std::to_string(tries) + " tries)";
      break;
    }
    // Pauses grow: the wait, then twice as long, and so on; a server's
    // Retry-After is kept to when it is not beyond the cap.
    if (outcome.retry_after_ms > settings.retry_after_max_ms) {
      outcome.failure.reason += " (it asks to wait " + std::to_string(outcome.retry_after_ms / 1000) +
                                " s, more than HTTPGET_RETRY_AFTER_MAX)";
      break;
    }
    const long pause_ms = std::max(settings.retry_wait_ms << std::min(tries - 1, 20L), outcome.retry_after_ms);
    attempt.reset();  // its page file goes first
    std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms));
  }

  const std::string& header = attempt->header();
  (void)header_file.write(header.data(), header.size());  // the close tells
  const platform::Status header_written = header_file.close();
  if (!outcome.done) return outcome.failure;
  if (!header_written)
    return Failure{exit_not_writable, "cannot write " + order.response_header + ": " + header_written.text()};
  return attempt->commit();
}

}  // namespace httpget
