#include "httpget/page_file.h"

namespace httpget {

Result<> PageFile::open(const std::string& target) {
  target_ = target;
  // A page is a new file of the user's, whatever the older one was.
  if (platform::Status s = file_.open(target.c_str(), nullptr); !s)
    return Failure{exit_not_writable, "cannot create a file beside " + target + ": " + s.text()};
  return {};
}

Result<> PageFile::write(const char* data, std::size_t n) {
  if (platform::Status s = file_.write(data, n); !s)
    return Failure{exit_not_writable, "cannot write " + target_ + ": " + s.text()};
  return {};
}

Result<> PageFile::commit() {
  // Not durable: a flush per page would cost more than the rest of a run's
  // own work, and a run that is killed or fails is covered by the rename.
  if (platform::Status s = file_.commit(platform::ReplacementFile::Commit::atomic); !s)
    return Failure{exit_not_writable, "cannot store " + target_ + ": " + s.text()};
  return {};
}

}  // namespace httpget
