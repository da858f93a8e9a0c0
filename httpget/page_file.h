// The response body on its way to its file: written to a file beside the
// target that has no name (or, where the file system cannot keep such
// files, a fresh temporary name), and put in place under the target's name
// only when the whole body has arrived. A failed or killed transfer never
// leaves a partial page under that name, and what a killed run leaves under
// a temporary name goes with the next run for the same page.
#pragma once
#include <cstddef>
#include <string>

#include "platform/file.h"

namespace httpget {

class PageFile {
 public:
  PageFile() = default;
  ~PageFile();  // discards the page unless committed
  PageFile(const PageFile&) = delete;
  PageFile& operator=(const PageFile&) = delete;

  // Removes what killed runs left for the target (a DOS path) and starts
  // the page file. False, with the reason, when it cannot be created.
  bool open(const std::string& target, std::string& error);
  // False once a write has failed (the reason is then in write_error()).
  bool write(const char* data, std::size_t n);
  std::string write_error() const;
  // Moves the page into place, replacing any file of the target's name.
  // False, with the reason, when that fails; nothing is left beside the
  // target either way.
  bool commit(std::string& error);
  // Drops the page.
  void discard();

 private:
  // Names the temporary file so that a signal that ends the program
  // removes it.
  void note_for_signals();

  platform::File file_;
  std::string target_;
  std::string temporary_;  // empty while the file has no name
};

}  // namespace httpget
