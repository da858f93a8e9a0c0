// DOS file services: one file handle with buffered binary reads and writes,
// and the whole-file operations (existence, attributes, delete, rename).
// Every path is a DOS path text (platform/path.h). No call allocates.
#pragma once
#include <cstddef>
#include <utility>

#include "platform/host_sizes.h"
#include "platform/status.h"

namespace platform {

// The attribute bits DOS reports.
constexpr unsigned attribute_read_only = 0x01;
constexpr unsigned attribute_directory = 0x10;

// Who may read and write a file this layer creates: the user alone, or
// whoever the user's umask lets (as any file the user creates).
enum class Permissions { user_only, usual };

class File {
 public:
  enum class Access { read, read_write };
  enum class Wait { no, yes };

  File() = default;
  ~File();  // closes the file, if still open, dropping the result
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Opens an existing file. A read-write open also fails on a file the user
  // may not write, as DOS does for a read-only file.
  Status open(const char* dos_path, Access access);
  // Creates the file, or truncates it, for writing (mode rw for the user,
  // as the umask allows).
  Status create(const char* dos_path);
  // Creates a file that must not exist yet, readable and writable by the
  // user alone; fails with EEXIST when the name is taken (by anything, a
  // link included).
  Status create_new_private(const char* dos_path);

  // Creates a new file in the directory of `dos_target`, under the
  // target's file name with ".~" and eight random letters, that no one can
  // have created or foreseen (created exclusively, never through a link).
  // Its DOS path goes to `dos_path` (`capacity` bytes).
  Status create_temporary_beside(const char* dos_target, Permissions permissions, char* dos_path,
                                 std::size_t capacity);

  // --- Files named only when they are whole ---
  // Creates a file without a name in the directory of `dos_target`, for
  // writing, with the permissions of create_temporary_beside. A process that
  // ends before it is named leaves nothing behind. Fails with EOPNOTSUPP (or
  // EISDIR or EINVAL) where the file system cannot keep unnamed files.
  Status create_unnamed_beside(const char* dos_target, Permissions permissions);
  // Writes what is queued and gives the open unnamed file a name beside
  // `dos_target` that no one can have foreseen: the target's file name with
  // ".~" and eight random letters, as create_temporary_beside makes. Its DOS
  // path goes to `dos_path` (`capacity` bytes).
  Status link_beside(const char* dos_target, char* dos_path, std::size_t capacity);
  // Writes what is queued, without closing.
  Status flush();
  // ---

  bool is_open() const { return fd_ >= 0; }

  // Takes an exclusive lock on the open file that the system drops when the
  // file is closed or the process ends. Without waiting it fails with
  // EWOULDBLOCK while another holds it.
  Status lock(Wait wait);
  // True when `dos_path` names this open file, and not another one that
  // has taken its place (or nothing).
  Result<bool> is_named(const char* dos_path);
  // Gives the open file the permission bits of the file at `dos_path`, and
  // its owner and group as far as this process may set them.
  Status take_permissions_of(const char* dos_path);

  // Reads up to n bytes: the count read, 0 at the end of the file.
  Result<std::size_t> read(void* buffer, std::size_t n);
  // Queues n bytes for writing; as many as the buffer holds, or more, go to
  // the system at once. Once a write has failed every later one fails with
  // the same reason.
  Status write(const void* data, std::size_t n);
  // Writes what is queued and asks the system to put it on the disk.
  Status flush_to_disk();
  // Writes what is queued and closes: the first failure of any write since
  // the file was opened, or of the close itself.
  Status close();
  // The first write failure since the file was opened; success when none.
  Status write_status() const { return write_failure_; }

  // Whole-file reads, for a program that keeps a file in memory at once.
  // The file's size in bytes.
  Result<std::size_t> size();
  // Reads n bytes, or up to the end of the file when it ends sooner,
  // straight into `buffer` (nothing passes through the read buffer, which
  // must be empty): the count read.
  Result<std::size_t> read_all(void* buffer, std::size_t n);

 private:
  Status flush_buffer();
  // Reads at most n bytes from the system: the count, 0 at the end.
  Result<std::size_t> read_some(void* buffer, std::size_t n);
  // Writes n bytes to the system, counting each system write.
  Status put(const unsigned char* bytes, std::size_t n);
  Status fail_writes(int reason);
  // Takes the handle the system just opened (as the host's int), with
  // nothing buffered and no write failed.
  Status adopt(int fd);
  // Forgets the handle just closed, and what was buffered.
  void forget();

  int fd_ = -1;
  Status write_failure_;
  static constexpr std::size_t buffer_size = host_sizes::file_buffer;
  unsigned char buffer_[buffer_size];
  std::size_t buffered_ = 0;  // bytes queued for writing
  std::size_t read_pos_ = 0, read_end_ = 0;
};

// A block of memory for a whole file held at once. It is asked of the
// system directly and handed back whole: a block of megabytes then costs a
// few page faults (huge pages where the system has them) rather than one
// per 4 KB, and freeing it costs one call.
class MemoryBlock {
 public:
  MemoryBlock() = default;
  ~MemoryBlock() { release(); }  // gives the memory back
  MemoryBlock(const MemoryBlock&) = delete;
  MemoryBlock& operator=(const MemoryBlock&) = delete;

  // A block of at least n writable bytes (and at least one) in place of
  // the one held, which is given back; ENOMEM when the memory is not there.
  Status allocate(std::size_t n);
  void swap(MemoryBlock& other) {
    std::swap(base_, other.base_);
    std::swap(size_, other.size_);
    std::swap(mapped_, other.mapped_);
  }
  unsigned char* data() const { return base_; }
  std::size_t size() const { return size_; }

 private:
  void release();

  unsigned char* base_ = nullptr;
  std::size_t size_ = 0;
  std::size_t mapped_ = 0;  // bytes asked of the system
};

// Existence of any directory entry under the path (a file or a directory).
// A path the system cannot look at counts as absent.
bool path_exists(const char* dos_path);
// DOS attribute query: the attributes, or why they cannot be had.
Result<unsigned> get_attributes(const char* dos_path);
// Creates one directory.
Status make_directory(const char* dos_path);
Status delete_file(const char* dos_path);
// Puts a file in place under a name that may be taken, in one step: a reader
// sees the old file or the new one, never neither.
Status replace_file(const char* from, const char* to);
// A second name for an existing file (a hard link); EEXIST when the name is
// taken, EXDEV or EPERM where the file system has no such links.
Status link_file(const char* existing, const char* new_name);
// Copies the rest of `from` into `to` (both open), from where each stands.
Status copy_contents(File& from, File& to);
// Puts on the disk the directory entry of the file at `dos_path` (after a
// rename, so that the new name survives a power cut).
Status flush_directory_of(const char* dos_path);
// The path that `dos_path` names once every symbolic link on its last part
// is followed (the path itself when it is no link), into `dos_target`
// (`capacity` bytes). ELOOP past 40 links.
Status follow_links(const char* dos_path, char* dos_target, std::size_t capacity);

// Removes the temporary files that create_temporary_beside and link_beside
// made for `dos_target` (its file name with ".~" and eight letters) and that
// no open file holds locked (File::lock), so that what a killed process was
// writing does not outlive the next run for the same target. Files it may
// not remove stay.
Status remove_abandoned_temporaries(const char* dos_target);

}  // namespace platform
