// The replacement path over File and the whole-file calls, so every host
// shares it: what differs (unnamed files, links, locks, permissions, how a
// rename replaces) is each host's File.
#include "platform/replacement_file.h"

#include <cerrno>
#include <cstring>

#include "platform/signals.h"

namespace platform {

namespace {

// A file system that cannot keep a file without a name.
bool cannot_keep_unnamed(Status s) {
  return s.reason() == EOPNOTSUPP || s.reason() == EISDIR || s.reason() == EINVAL;
}

}  // namespace

ReplacementFile::~ReplacementFile() { discard(); }

Status ReplacementFile::open(const char* dos_target, const char* dos_like) {
  discard();
  const std::size_t n = std::strlen(dos_target);
  if (n >= sizeof target_) return Status::failure(ENAMETOOLONG);
  std::memcpy(target_, dos_target, n + 1);
  // Another run's file is locked for as long as that run lives.
  (void)remove_abandoned_temporaries(dos_target);
  const Permissions permissions = dos_like != nullptr ? Permissions::user_only : Permissions::usual;
  Status created = file_.create_unnamed_beside(dos_target, permissions);
  if (!created && cannot_keep_unnamed(created)) {
    created = file_.create_temporary_beside(dos_target, permissions, name_, sizeof name_);
    if (created) name_taken();
  }
  // A file system without locks lets no later run lock the file either,
  // and so none takes it for abandoned.
  if (created) {
    if (Status locked = file_.lock(File::Wait::no); !locked && locked.reason() != ENOLCK) created = locked;
  }
  if (created && dos_like != nullptr) created = file_.take_permissions_of(dos_like);
  if (!created) discard();
  return created;
}

Status ReplacementFile::commit(Commit how) {
  if (!file_.is_open()) return Status::failure(EBADF);
  Status placed = how == Commit::durable ? file_.flush_to_disk() : file_.flush();
  if (placed && name_[0] == '\0') {
    placed = file_.link_beside(target_, name_, sizeof name_);
    if (placed) name_taken();
    else name_[0] = '\0';
  }
  // The file stays open, and so locked, until it has its place.
  if (placed) placed = replace_file(name_, target_);
  if (!placed) return placed;
  keep_on_termination(name_);
  name_[0] = '\0';
  if (how == Commit::atomic) return file_.close();
  // Only a power cut in the next moments could still lose the new name;
  // the content is on the disk already, whatever the close says.
  (void)flush_directory_of(target_);
  (void)file_.close();
  return Status();
}

void ReplacementFile::name_taken() {
  // The name was just made from the target's, so it converts; the only
  // failure (every slot taken) would leave the file for the next run.
  (void)remove_on_termination(name_);
}

void ReplacementFile::discard() {
  if (file_.is_open()) (void)file_.close();
  if (name_[0] != '\0') {
    keep_on_termination(name_);
    (void)delete_file(name_);
    name_[0] = '\0';
  }
}

}  // namespace platform
