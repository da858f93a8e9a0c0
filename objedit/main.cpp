#include "objedit/extmend.h"

int main(int argc, char** argv) { return run_extmend(argc, argv); }
