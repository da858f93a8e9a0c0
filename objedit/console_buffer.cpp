/*
 * Hands the collected bytes over in one write, then empties the buffer.
 */
#include "objedit/console_buffer.h"

#include "platform/console.h"

void ConsoleBuffer::flush() {
  if (used_ == 0) return;
  platform::console_write(platform::Stream::out, buffer_, used_);
  used_ = 0;
}
