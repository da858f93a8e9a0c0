/*
 * Keeps one count for the whole program; only the operation whose number equals the armed one
 * fails, later ones pass.
 */
#include "platform/fault.h"

namespace platform::fault {

namespace {
long failing_operation = 0;
long counted = 0;
}  // namespace

void fail_operation(long n) {
  failing_operation = n;
  counted = 0;
}

long operations_counted() { return counted; }

bool next_operation_fails() {
  ++counted;
  return failing_operation > 0 && counted == failing_operation;
}

}  // namespace platform::fault
