#include "httpget/page_file.h"

#include <cerrno>
#include <vector>

#include "platform/file.h"
#include "platform/signals.h"

namespace httpget {

namespace {

// A DOS path buffer for the target's temporary name.
std::vector<char> name_buffer(const std::string& target) { return std::vector<char>(target.size() + 16); }

}  // namespace

PageFile::~PageFile() { discard(); }

bool PageFile::open(const std::string& target, std::string& error) {
  target_ = target;
  // Another run's file is locked for as long as that run lives.
  (void)platform::remove_abandoned_temporaries(target.c_str());
  platform::Status created = file_.create_unnamed_beside(target.c_str(), platform::Permissions::usual);
  if (!created && (created.reason() == EOPNOTSUPP || created.reason() == EISDIR || created.reason() == EINVAL)) {
    std::vector<char> name = name_buffer(target);
    created = file_.create_temporary_beside(target.c_str(), platform::Permissions::usual, name.data(), name.size());
    if (created) {
      temporary_ = name.data();
      note_for_signals();
    }
  }
  if (created) created = file_.lock(platform::File::Wait::no);
  if (!created) {
    error = "cannot create a file beside " + target + ": " + created.text();
    discard();
    return false;
  }
  return true;
}

bool PageFile::write(const char* data, std::size_t n) { return file_.write(data, n).ok(); }

std::string PageFile::write_error() const { return "cannot write " + target_ + ": " + file_.write_status().text(); }

void PageFile::note_for_signals() {
  // The name was just made from the target's, so it converts; the only
  // failure would leave the file for the next run to remove.
  (void)platform::remove_on_termination(temporary_.c_str());
}

bool PageFile::commit(std::string& error) {
  // No fsync per page: it would cost more than the rest of a run's own
  // work, and a run that is killed or fails is covered by the rename alone.
  // The file stays open, and so locked, until it has its place.
  platform::Status stored = file_.flush();
  if (stored && temporary_.empty()) {
    std::vector<char> name = name_buffer(target_);
    stored = file_.link_beside(target_.c_str(), name.data(), name.size());
    if (stored) {
      temporary_ = name.data();
      note_for_signals();
    }
  }
  if (stored) stored = platform::replace_file(temporary_.c_str(), target_.c_str());
  if (!stored) {
    error = "cannot store " + target_ + ": " + stored.text();
    discard();
    return false;
  }
  platform::keep_on_termination();
  temporary_.clear();
  if (platform::Status closed = file_.close(); !closed) {
    error = "cannot write " + target_ + ": " + closed.text();
    return false;
  }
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
