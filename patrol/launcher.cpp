#include "patrol/launcher.h"

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>

#include "patrol/program.h"
#include "patrol/text_utils.h"
#include "platform/environment.h"
#include "platform/file.h"
#include "platform/process.h"

namespace patrol {

namespace {

constexpr int max_arguments = 64;     // the end marker included
constexpr std::size_t max_program = 63;
constexpr int max_tail = 126;         // characters before the CR
constexpr std::size_t block_path_size = 64;

int launch_error = 0;
bool found_nothing = false;
const char* refused_path = nullptr;

// Fills the command tail from arguments 1 onward: a blank and the text of
// each, up to 126 characters; an empty argument ends the list.
void build_command_tail(const char* const* args, char tail[128]) {
  int n = 0;
  for (int i = 1; args[0] != nullptr && args[i] != nullptr && n < max_tail; ++i) {
    tail[1 + n++] = ' ';
    const char* a = args[i];
    if (*a == '\0') break;
    while (*a != '\0' && n < max_tail) tail[1 + n++] = *a++;
  }
  tail[0] = static_cast<char>(n);
  tail[1 + n] = '\r';
}

// The path of the try goes behind the environment strings, where DOS keeps
// the program's name for the child.
void place_path(char* path_area, const char* path) {
  std::memset(path_area, 0, block_path_size);
  std::strncpy(path_area, path, block_path_size - 1);
}

}  // namespace

int environment_size() {
  int size = 0;
  for (char* const* e = platform::environment_strings(); e != nullptr && *e != nullptr; ++e)
    size += static_cast<int>(std::strlen(*e)) + 1;
  return size;
}

int last_launch_error() { return launch_error; }

bool last_launch_found_nothing() { return found_nothing; }

const char* last_launch_refused_path() { return refused_path; }

int exec_program(const char* path, const char* environment_block, const char* command_tail) {
  // A name that is not there is told so without starting a process for it:
  // the same answer, for a fraction of the cost.
  if (platform::Result<unsigned> found = platform::get_attributes(path);
      !found && (found.reason() == ENOENT || found.reason() == ENOTDIR))
    return -2;
  platform::Result<int> run = platform::load_and_execute(path, environment_block, command_tail);
  if (run) return run.value();  // its exit code, or -1 after a signal
  const int dos_error = platform::dos_error_of(run.status());
  if (dos_error == platform::dos_file_not_found || dos_error == platform::dos_path_not_found)
    return -2;
  launch_error = run.reason();
  return -1;
}

int spawn_searching_path(int /*mode*/, const char* program, const char* const* args) {
  launch_error = 0;
  found_nothing = false;
  refused_path = nullptr;
  if (program == nullptr || std::strlen(program) > max_program) {
    launch_error = ENAMETOOLONG;
    return -1;
  }
  char tail[128];
  build_command_tail(args, tail);

  // The environment strings, an empty one, the count 1 and the program path.
  const std::size_t paragraphs = (static_cast<std::size_t>(environment_size()) + 82) / 16;
  char* block = static_cast<char*>(std::malloc(paragraphs * 16));
  if (block == nullptr) {
    launch_error = ENOMEM;
    return -1;
  }
  char* p = block;
  for (char* const* e = platform::environment_strings(); e != nullptr && *e != nullptr; ++e) {
    std::size_t n = std::strlen(*e) + 1;
    std::memcpy(p, *e, n);
    p += n;
  }
  *p++ = '\0';
  *p++ = 1;
  *p++ = 0;
  char* path_area = p;

  place_path(path_area, program);
  int result = exec_program(program, block, tail);
  // PATH names host directories: converted like every name that comes in.
  static char search_list[32768];
  const char* search = nullptr;
  if (result == -2) {
    if (platform::Status s = platform::get_environment_path("PATH", search_list, sizeof search_list); s)
      search = search_list;
    else
      refused_path = search_list;
  }
  const std::size_t program_length = std::strlen(program);
  while (result == -2 && search != nullptr && *search != '\0') {
    const char* end = std::strchr(search, platform::path_list_separator);
    if (end == nullptr) end = search + std::strlen(search);
    std::string dir(search, end);
    search = *end != '\0' ? end + 1 : end;
    if (dir.empty()) continue;
    if (ends_in_backslash(dir.c_str()) || dir.back() == '/') dir.pop_back();
    // Directory, backslash and name must fit the 63 characters of a path.
    if (dir.size() + program_length > max_program - 1) continue;
    std::string candidate = dir + "\\" + program;
    place_path(path_area, candidate.c_str());
    result = exec_program(candidate.c_str(), block, tail);
  }
  // Last, the program's own directory, where httpget.exe is installed
  // beside webpatrol; a path too long for the launcher is not tried.
  if (result == -2 && program_dir[0] != '\0') {
    std::string candidate = std::string(program_dir) + program;
    if (candidate.size() <= max_program) {
      place_path(path_area, candidate.c_str());
      result = exec_program(candidate.c_str(), block, tail);
    }
  }
  std::free(block);
  found_nothing = result == -2;
  return result == -2 ? -1 : result;
}

int spawn_program(int mode, const char* program, ...) {
  const char* args[max_arguments];
  va_list list;
  va_start(list, program);
  int n = 0;
  while (n < max_arguments - 1) {
    const char* a = va_arg(list, const char*);
    if (a == nullptr) break;
    args[n++] = a;
  }
  va_end(list);
  args[n] = nullptr;
  return spawn_searching_path(mode, program, args);
}

}  // namespace patrol
