#include "httpget/page_file.h"

#include <chrono>
#include <random>

#include "platform/file.h"
#include "platform/signals.h"

namespace httpget {

namespace {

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
  if (platform::Status created = file_.create(candidate.c_str()); !created) {
    error = "cannot create a file beside " + target + ": " + created.text();
    return false;
  }
  temporary_ = candidate;
  // A path that cannot be noted for the signals was just created, so it
  // converts; the only failure would leave the file behind after a signal.
  (void)platform::remove_on_termination(temporary_.c_str());
  return true;
}

bool PageFile::write(const char* data, std::size_t n) { return file_.write(data, n).ok(); }

std::string PageFile::write_error() const { return "cannot write " + target_ + ": " + file_.write_status().text(); }

bool PageFile::commit(std::string& error) {
  // No fsync per page: it would cost more than the rest of a run's own work,
  // and a run that is killed or fails is covered by the rename alone.
  if (platform::Status closed = file_.close(); !closed) {
    error = "cannot write " + target_ + ": " + closed.text();
    discard();
    return false;
  }
  if (platform::Status stored = platform::replace_file(temporary_.c_str(), target_.c_str()); !stored) {
    error = "cannot store " + target_ + ": " + stored.text();
    discard();
    return false;
  }
  platform::keep_on_termination();
  temporary_.clear();
  return true;
}

void PageFile::discard() {
  if (file_.is_open()) (void)file_.close();
  if (!temporary_.empty()) {
    platform::keep_on_termination();
    (void)platform::delete_file(temporary_.c_str());
    temporary_.clear();
  }
}

}  // namespace httpget
