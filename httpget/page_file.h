// The response body on its way to its file: written to a fresh temporary
// file beside the target and put in place under the target's name only when
// the whole body has arrived, so a failed or killed transfer never leaves a
// partial page under that name.
#pragma once
#include <cstddef>
#include <string>

#include "platform/file.h"

namespace httpget {

class PageFile {
 public:
  PageFile() = default;
  ~PageFile();  // discards the temporary file unless committed
  PageFile(const PageFile&) = delete;
  PageFile& operator=(const PageFile&) = delete;

  // Creates the temporary file for the target (a DOS path); a signal that
  // ends the program removes it. False, with the reason, when it cannot be
  // created.
  bool open(const std::string& target, std::string& error);
  // False once a write has failed (the reason is then in write_error()).
  bool write(const char* data, std::size_t n);
  std::string write_error() const;
  // Closes the temporary file and moves it into place, replacing any file of
  // the target's name. False, with the reason, when that fails; the
  // temporary file is gone either way.
  bool commit(std::string& error);
  // Removes the temporary file.
  void discard();

  const std::string& temporary_path() const { return temporary_; }

 private:
  platform::File file_;
  std::string target_, temporary_;
};

}  // namespace httpget
