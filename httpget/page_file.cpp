#include "httpget/page_file.h"

namespace httpget {

bool PageFile::open(const std::string& target, std::string& error) {
  target_ = target;
  // A page is a new file of the user's, whatever the older one was.
  if (platform::Status s = file_.open(target.c_str(), nullptr); !s) {
    error = "cannot create a file beside " + target + ": " + s.text();
    return false;
  }
  return true;
}

bool PageFile::write(const char* data, std::size_t n) { return file_.write(data, n).ok(); }

std::string PageFile::write_error() const {
  return "cannot write " + target_ + ": " + file_.write_status().text();
}

bool PageFile::commit(std::string& error) {
  // Not durable: a flush per page would cost more than the rest of a run's
  // own work, and a run that is killed or fails is covered by the rename.
  if (platform::Status s = file_.commit(platform::ReplacementFile::Commit::atomic); !s) {
    error = "cannot store " + target_ + ": " + s.text();
    return false;
  }
  return true;
}

}  // namespace httpget
