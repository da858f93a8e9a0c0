// The extmend program: lists or renames the EXTDEF and PUBDEF names of one
// OMF object module.
#pragma once

// Runs the program on its argument vector (argv[0] is the program) and
// gives its exit status.
int run_extmend(int argc, char** argv);
