#include "patrol/output_dir.h"

#include <cstring>
#include <new>

#include "patrol/messages.h"
#include "patrol/text_utils.h"
#include "platform/file.h"
#include "platform/path.h"

namespace patrol {

namespace {

bool is_drive_root(const char* dir) {
  return std::strlen(dir) == 3 && dir[1] == ':' && dir[2] == '\\';
}

// A drive that exists nowhere on this host says which variable would map it.
void report_unmapped_drive(const char* dir) {
  char variable[16];
  if (platform::unmapped_drive(dir, variable))
    print_error("ドライブ %c: は割り当てられていません (%s で割り当てます)", dir[0], variable);
}

}  // namespace

// On this host a request never stops to ask about a drive: a drive that is
// not mapped simply fails, so the guard around these two has nothing to
// install.
int get_file_attributes(const char* path, unsigned* attributes) {
  platform::Result<unsigned> found = platform::get_attributes(path);
  if (!found) return found.reason();
  *attributes = found.value();
  return 0;
}

int create_directory(const char* path) { return platform::make_directory(path) ? 0 : -1; }

int make_dir_path(const char* path) {
  char* copy = new (std::nothrow) char[std::strlen(path) + 1];
  if (copy == nullptr) return -2;
  copy_text(copy, path);

  char* start = copy;
  if (copy[0] != '\0' && copy[1] == ':' && copy[2] == '\\') start = copy + 3;
  else if (copy[0] == '\\') start = copy + 1;

  int result = 0;
  for (;;) {
    char* separator = sjis_find_char(start, '\\');
    if (separator != nullptr) *separator = '\0';
    unsigned attributes = 0;
    if (get_file_attributes(copy, &attributes) != 0 ||
        (attributes & platform::attribute_directory) == 0) {
      if (create_directory(copy) != 0) {
        result = -1;
        break;
      }
    }
    if (separator == nullptr) break;
    *separator = '\\';
    start = separator + 1;
    if (*start == '\0') break;
  }
  delete[] copy;
  return result;
}

int check_output_dir(char* dir) {
  const bool root = is_drive_root(dir);
  // A lone "\" is the root of the current drive: it stays as it is.
  if (!root && ends_in_backslash(dir) && std::strlen(dir) > 1) dir[std::strlen(dir) - 1] = '\0';

  if (!platform::path_exists(dir)) {
    if (root) {
      print_error("無効なドライブです: %s", dir);
      report_unmapped_drive(dir);
      return -1;
    }
    if (make_dir_path(dir) != 0) {
      print_error("ディレクトリが作成出来ません: %s", dir);
      report_unmapped_drive(dir);
      return -1;
    }
    print_notice("ディレクトリを作成しました: %s", dir);
  }
  if (!ends_in_backslash(dir)) append_text(dir, "\\");
  return 0;
}

}  // namespace patrol
