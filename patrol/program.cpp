#include "patrol/program.h"

const char* program_name = "";
char program_dir[82];
short keep_work_files = 0;
