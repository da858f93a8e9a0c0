#include "patrol/program.h"

namespace patrol {

const char* program_path = "";
const char* program_name = "";
char program_dir[82];
bool program_dir_too_long = false;
short keep_work_files = 0;
bool quiet_mode = false;

}  // namespace patrol
