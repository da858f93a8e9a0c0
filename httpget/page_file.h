// The response body on its way to its file: a replacement of the target
// (platform/replacement_file.h), put in place under the target's name only
// when the whole body has arrived. A failed or killed transfer never leaves
// a partial page under that name, and what a killed run leaves beside it
// goes with the next run for the same page.
#pragma once
#include <cstddef>
#include <string>

#include "platform/replacement_file.h"

namespace httpget {

class PageFile {
 public:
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

 private:
  platform::ReplacementFile file_;  // discards the page unless committed
  std::string target_;
};

}  // namespace httpget
