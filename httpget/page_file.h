// The response body on its way to its file: a replacement of the target
// (platform/replacement_file.h), put in place under the target's name only
// when the whole body has arrived. A failed or killed transfer never leaves
// a partial page under that name, and what a killed run leaves beside it
// goes with the next run for the same page.
#pragma once
#include <cstddef>
#include <string>

#include "httpget/result.h"
#include "platform/replacement_file.h"

namespace httpget {

class PageFile {
 public:
  // Removes what killed runs left for the target (a DOS path) and starts
  // the page file. Fails (exit_not_writable) when it cannot be created.
  Result<> open(const std::string& target);
  // Fails (exit_not_writable) once a write has failed.
  Result<> write(const char* data, std::size_t n);
  // Moves the page into place, replacing any file of the target's name.
  // Fails (exit_not_writable) when that cannot be done; nothing is left
  // beside the target either way.
  Result<> commit();

 private:
  platform::ReplacementFile file_;  // discards the page unless committed
  std::string target_;
};

}  // namespace httpget
