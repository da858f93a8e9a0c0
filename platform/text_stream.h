// DOS text streams over a File: on reading every CR is dropped and a Ctrl-Z
// ends the file; on writing every LF goes out as CR LF.
#pragma once
#include <cstdarg>
#include <cstddef>

#include "platform/file.h"

namespace platform {

class TextReader {
 public:
  bool open(const char* dos_path) { return file_.open(dos_path, File::Access::read); }
  bool is_open() const { return file_.is_open(); }
  // Reads the next line as fgets does into a buffer of `capacity` bytes: at
  // most capacity - 1 characters, up to and including a line feed, then a
  // terminator. A longer line arrives in pieces. False at the end of the text.
  bool read_line(char* buffer, std::size_t capacity);
  // Reads one character; -1 at the end of the text.
  int get();
  void close() { file_.close(); }

 private:
  File file_;
  bool ended_ = false;
};

class TextWriter {
 public:
  bool create(const char* dos_path) { return file_.create(dos_path); }
  bool create_new_private(const char* dos_path) { return file_.create_new_private(dos_path); }
  bool is_open() const { return file_.is_open(); }
  // Writes a text, each LF as CR LF. False once any write has failed.
  bool put(const char* text);
  bool put(const char* text, std::size_t n);
  bool printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  bool flush_to_disk() { return file_.flush_to_disk(); }
  // False when any write or the close itself failed.
  bool close() { return file_.close(); }

 private:
  File file_;
};

}  // namespace platform
