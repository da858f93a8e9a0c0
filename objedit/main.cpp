/*
 * Lets the platform layer take the arguments before the program reads them.
 */
#include "objedit/extmend.h"
#include "platform/arguments.h"

int main(int argc, char** argv) {
  platform::take_arguments(argc, argv);
  return run_extmend(argc, argv);
}
