#include "httpget/page_file.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <random>

#include "platform/path.h"

namespace httpget {

namespace {

// The host path of the temporary file being written, for the signal handler
// (which may only touch plain memory).
char pending_host_path[4096];
volatile std::sig_atomic_t pending = 0;

extern "C" void remove_pending_and_end(int signal_number) {
  if (pending) std::remove(pending_host_path);
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

void set_pending(const std::string& dos_path) {
  pending = 0;
  std::string host;
  if (!platform::to_host_path(dos_path.c_str(), host) || host.size() >= sizeof pending_host_path) return;
  std::memcpy(pending_host_path, host.c_str(), host.size() + 1);
  pending = 1;
}

std::string random_suffix() {
  static std::mt19937_64 generator(std::random_device{}() ^
                                   static_cast<std::uint64_t>(
                                       std::chrono::steady_clock::now().time_since_epoch().count()));
  static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string s = ".~";
  for (int i = 0; i < 8; ++i) s += digits[generator() % 36];
  return s;
}

}  // namespace

PageFile::~PageFile() { discard(); }

bool PageFile::open(const std::string& target, std::string& error) {
  target_ = target;
  // A random name that nobody can foresee and that is not taken; the page
  // gets the permissions of any file the user creates.
  std::string candidate;
  for (int attempt = 0; attempt < 50; ++attempt) {
    candidate = target + random_suffix();
    if (!platform::path_exists(candidate.c_str())) break;
  }
  if (!file_.create(candidate.c_str())) {
    error = "cannot create a file beside " + target + ": " + platform::error_text(platform::last_error());
    return false;
  }
  temporary_ = candidate;
  set_pending(temporary_);
  return true;
}

bool PageFile::write(const char* data, std::size_t n) {
  if (file_.write(data, n)) return true;
  if (write_errno_ == 0) write_errno_ = platform::last_error();
  return false;
}

std::string PageFile::write_error() const {
  return "cannot write " + target_ + ": " + platform::error_text(write_errno_ != 0 ? write_errno_ : EIO);
}

bool PageFile::commit(std::string& error) {
  // No fsync per page: it would cost more than the rest of a run's own work,
  // and a run that is killed or fails is covered by the rename alone.
  if (!file_.close()) {
    error = "cannot write " + target_ + ": " + platform::error_text(platform::last_error());
    discard();
    return false;
  }
  if (!platform::replace_file(temporary_.c_str(), target_.c_str())) {
    error = "cannot store " + target_ + ": " + platform::error_text(platform::last_error());
    discard();
    return false;
  }
  pending = 0;
  temporary_.clear();
  return true;
}

void PageFile::discard() {
  if (file_.is_open()) file_.close();
  if (!temporary_.empty()) {
    pending = 0;
    platform::delete_file(temporary_.c_str());
    temporary_.clear();
  }
}

void remove_page_file_on_signals() {
  for (int s : {SIGINT, SIGTERM, SIGHUP}) std::signal(s, remove_pending_and_end);
}

}  // namespace httpget
