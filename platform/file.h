// DOS file services: one file handle with buffered binary reads and writes,
// and the whole-file operations (existence, attributes, delete, rename).
// Every path is a DOS path text (platform/path.h).
#pragma once
#include <cstddef>

namespace platform {

// The attribute bit of a directory, as DOS reports it.
constexpr unsigned attribute_directory = 0x10;
constexpr unsigned attribute_read_only = 0x01;

class File {
 public:
  enum class Access { read, read_write };

  File() = default;
  ~File();
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Opens an existing file. A read-write open also fails on a file the user
  // may not write, as DOS does for a read-only file.
  bool open(const char* dos_path, Access access);
  // Creates the file, or truncates it, for writing (mode rw for the user,
  // as the umask allows).
  bool create(const char* dos_path);
  // Creates a file that must not exist yet, readable and writable by the
  // user alone; fails when the name is taken (by anything, a link included).
  bool create_new_private(const char* dos_path);

  bool is_open() const { return fd_ >= 0; }

  // Reads up to n bytes; gives the count read, 0 at the end of the file,
  // -1 on an error.
  long read(void* buffer, std::size_t n);
  // True when the next read would give 0.
  bool at_end();
  // Queues n bytes for writing; false once any write has failed.
  bool write(const void* data, std::size_t n);
  // Writes what is queued and asks the system to put it on the disk.
  bool flush_to_disk();
  // Writes what is queued and closes. False when a write or the close
  // failed at any point since the file was opened.
  bool close();
  // True once a write has failed.
  bool failed() const { return failed_; }

 private:
  bool flush_buffer();

  int fd_ = -1;
  bool failed_ = false;
  static constexpr std::size_t buffer_size = 65536;
  unsigned char* buffer_ = nullptr;
  std::size_t buffered_ = 0;  // bytes queued for writing
  std::size_t read_pos_ = 0, read_end_ = 0;
};

// Existence of any directory entry under the path (a file or a directory).
bool path_exists(const char* dos_path);
// DOS attribute query: 0 and the attributes, or a non-zero error code
// (the system's errno) with attributes untouched.
int get_attributes(const char* dos_path, unsigned* attributes);
// Creates one directory; false when it could not be created.
bool make_directory(const char* dos_path);
bool delete_file(const char* dos_path);
// DOS rename: fails when the new name is already taken.
bool rename_file(const char* from, const char* to);
// Puts a file in place under a name that may be taken, in one step: a reader
// sees the old file or the new one, never neither.
bool replace_file(const char* from, const char* to);

// The system's text for an error code (errno), in the C locale.
const char* error_text(int code);
// The code of the last failed file service call (0 when none failed yet).
int last_error();

}  // namespace platform
