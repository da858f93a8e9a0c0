// DOS text streams over a File: on reading every CR is dropped and a Ctrl-Z
// ends the file; on writing every LF goes out as CR LF.
#pragma once
#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "platform/file.h"

namespace platform {

class TextReader {
 public:
  Status open(const char* dos_path);
  bool is_open() const { return file_.is_open(); }
  // Reads the next line as fgets does into a buffer of `capacity` bytes: at
  // most capacity - 1 characters, up to and including a line feed, then a
  // terminator. A longer line arrives in pieces. False at the end of the text
  // (or when the file cannot be read further: status() tells).
  // With `length`, *length is strlen(buffer), known without a pass over the
  // piece: a 0 byte of the file is stored like any other and ends the text
  // of its piece early.
  bool read_line(char* buffer, std::size_t capacity, std::size_t* length = nullptr);
  // Reads one character; -1 at the end of the text.
  int get();
  // A read error that ended the text early; success otherwise.
  Status status() const { return read_failure_; }
  // The file offset of the Ctrl-Z that ended the text; -1 while none has.
  std::int64_t ctrl_z_offset() const { return ctrl_z_offset_; }
  Status close() { return file_.close(); }

 private:
  // Refills the chunk; false at the end of the file or on a read error.
  bool refill();
  // The offset of the first 0 byte of the chunk at or after `from`, or end_.
  std::size_t zero_at_or_after(std::size_t from) const;

  File file_;
  bool ended_ = false;
  Status read_failure_;
  static constexpr std::size_t chunk_size = host_sizes::text_chunk;
  char chunk_[chunk_size];
  std::size_t pos_ = 0, end_ = 0;
  std::size_t zero_ = 0;  // zero_at_or_after(pos_) as last looked up
  std::int64_t chunk_offset_ = 0;  // of chunk_[0] in the file
  std::int64_t ctrl_z_offset_ = -1;
};

class TextWriter {
 public:
  // A writer of its own file, which create or create_new_private opens.
  TextWriter() : file_(own_) {}
  // A writer into a file already open that another owns (a
  // ReplacementFile's, say): its owner also closes it.
  explicit TextWriter(File& into) : file_(into) {}
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;

  Status create(const char* dos_path) { return file_.create(dos_path); }
  Status create_new_private(const char* dos_path) { return file_.create_new_private(dos_path); }
  bool is_open() const { return file_.is_open(); }
  // Writes a text, each LF as CR LF. Once a write has failed every later
  // one fails with the same reason.
  Status put(const char* text);
  Status put(const char* text, std::size_t n);
  // Writes bytes as they stand: no LF becomes CR LF.
  Status put_bytes(const void* data, std::size_t n) { return file_.write(data, n); }
  // Formats at most 4095 bytes (EOVERFLOW beyond: nothing is cut).
  Status printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  Status flush_to_disk() { return file_.flush_to_disk(); }
  // The first failure of any write since the file was created, or of the
  // close itself.
  Status close() { return file_.close(); }

 private:
  File own_;
  File& file_;
};

}  // namespace platform
