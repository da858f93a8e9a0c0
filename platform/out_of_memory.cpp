/*
 * Registers a new-handler that ends the program; such a handler takes no arguments, so its
 * message, stream and status wait in file-scope variables.
 */
#include "platform/out_of_memory.h"

#include <cstdlib>
#include <new>

#include "platform/signals.h"

namespace platform {

namespace {

Stream message_stream = Stream::err;
const char* message_text = "";
int exit_status = 1;

void on_exhausted_memory() {
  console_puts(message_stream, message_text);
  remove_noted_files();
  // Runs no destructors or atexit handlers, which might allocate again.
  std::_Exit(exit_status);
}

}  // namespace

void end_on_exhausted_memory(Stream stream, const char* message, int status) {
  message_stream = stream;
  message_text = message;
  exit_status = status;
  std::set_new_handler(on_exhausted_memory);
}

}  // namespace platform
