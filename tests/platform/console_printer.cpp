/*
 * Writes its arguments alternately to standard error and standard output, error first.
 */
#include "platform/console.h"

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) platform::console_puts(i % 2 ? platform::Stream::err : platform::Stream::out, argv[i]);
  return 0;
}
