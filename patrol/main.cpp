// webpatrol: patrols numbered web bulletin boards and stores their unread
// message pages.
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "patrol/decimal.h"
#include "patrol/lastno.h"
#include "patrol/menu.h"
#include "patrol/messages.h"
#include "patrol/patrol_board.h"
#include "patrol/program.h"
#include "patrol/run_lock.h"
#include "patrol/settings.h"
#include "patrol/text_utils.h"
#include "patrol/version.h"
#include "platform/arguments.h"
#include "platform/console.h"
#include "platform/out_of_memory.h"
#include "platform/path.h"
#include "platform/signals.h"

namespace patrol {
namespace {

using platform::Stream;

const char settings_extension[] = ".INI";

void print_banner() {
  platform::console_printf(Stream::err, "Web 掲示板自動巡回ツール %s v%s\n", program_name, program_version);
}

void print_usage(Stream to = Stream::err) {
  platform::console_printf(to, "[Usage] %s [/opt] [n] [n] [n]\n", program_name);
  platform::console_puts(to, "(/opt)  /m  Menu select mode\n");
  platform::console_puts(to, "        /d  not delete work file\n");
  platform::console_puts(to, "        /?,/h  show this usage\n");
  platform::console_puts(to, "n       BBS No.\n");
}

void free_board_list(char** board_list) {
  if (board_list == nullptr) return;
  for (int i = 0; board_list[i] != nullptr; ++i) std::free(board_list[i]);
  delete[] board_list;
}

// A BBS number as scanf("%d") reads it into a 16-bit number; 0, no digits and
// a value beyond the 16-bit range are not numbers of any board.
bool read_bbs_number(const char* text, short* number) {
  long long value = 0;
  if (!read_decimal(text, -32769, 32768, &value)) return false;
  if (value == 0 || value < -32768 || value > 32767) return false;
  *number = static_cast<short>(value);
  return true;
}

int run(int argc, char** argv) {
  // DOS passes the program's full path as the first element; so does this
  // host, through the system's own record of it.
  static char own_path[platform::host_path_capacity];
  if (platform::Status own = platform::own_program_path(own_path, sizeof own_path); !own) {
    // A name with no Shift-JIS form would name another directory.
    if (own.reason() == EILSEQ) {
      platform::console_printf(Stream::err, "プログラムのパス名が使えません: %s: %s\n", own_path, own.text());
      return 1;
    }
    if (!platform::to_dos_path(argv[0], own_path, sizeof own_path)) own_path[0] = '\0';
  }
  const char* last_separator = last_path_separator(own_path);
  program_path = own_path;
  program_name = last_separator != nullptr ? last_separator + 1 : own_path;
  const std::size_t dir_length = static_cast<std::size_t>(program_name - own_path);

  // --help and --version, as the whole first argument, answer on standard
  // output and do nothing else: no banner, nothing after them looked at.
  if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
    print_usage(Stream::out);
    platform::console_puts(Stream::out, "        /q  quiet: only warnings and errors\n");
    platform::console_printf(Stream::out, "[Usage] %s --help | --version\n", program_name);
    return 0;
  }
  if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
    platform::console_printf(Stream::out, "%s %s\n", program_name, program_version);
    return 0;
  }

  clear_message_colours();
  // /q silences the banner too, so it is looked for among the options first.
  for (int i = 1; i < argc && sjis_find_char("/-", argv[i][0]) != nullptr; ++i)
    if (argv[i][1] == 'q' || argv[i][1] == 'Q') quiet_mode = true;
  if (!quiet_mode) print_banner();
  // A directory too long for program_dir is refused only where it is used:
  // as the work directory of last resort.
  if (dir_length > sizeof program_dir - 1) program_dir_too_long = true;
  else copy_text_n(program_dir, own_path, static_cast<unsigned>(dir_length));

  if (argc < 2) {
    print_usage();
    return 1;
  }

  bool menu_mode = false;
  int first_number = 1;
  for (; first_number < argc; ++first_number) {
    const char* arg = argv[first_number];
    if (sjis_find_char("/-", arg[0]) == nullptr) break;
    switch (arg[1]) {
      case '?': case 'h': case 'H':
        print_usage();
        return 1;
      case 'd': case 'D':
        keep_work_files = 1;
        break;
      case 'm': case 'M':
        menu_mode = true;
        break;
      case 'q': case 'Q':
        break;  // taken before the banner
      default:
        platform::console_printf(Stream::err, "無効なオプションです: %s\n", arg);
        return 1;
    }
    if (first_number == argc - 1 && !menu_mode) {
      platform::console_puts(Stream::err, "起動パラメータが足りません\n");
      print_usage();
      return 1;
    }
  }

  char** board_list = nullptr;
  char** numbers = argv + first_number;
  int count = argc - first_number;
  if (menu_mode) {
    board_list = new char*[board_list_size]();
    count = select_boards(own_path, settings_extension, board_list);
    if (count < 1) {
      free_board_list(board_list);
      return 1;
    }
    numbers = board_list;
  }

  bool number_not_stored = false, board_failed = false;
  for (int i = 0; i < count && platform::interruption() == 0; ++i) {
    short bbs_number = 0;
    if (!read_bbs_number(numbers[i], &bbs_number)) {
      platform::console_printf(Stream::err, "無効なパラメータです: %s\n", numbers[i]);
      free_board_list(board_list);
      return 1;
    }
    // From before the first board's settings are read until the last
    // write-back, the run holds its locks; a signal then lets it store what
    // it has fetched before it ends.
    if (i == 0) {
      if (find_settings_file(own_path, settings_extension) != 0 || lock_patrol_run() != 0) {
        free_board_list(board_list);
        return 1;
      }
      platform::catch_interruptions();
    }
    if (load_settings(own_path, settings_extension, bbs_number) != 0) {
      clear_bbs_settings();
      free_board_list(board_list);
      return 1;
    }
    std::int32_t highest = patrol_board();
    if (patrol_fell_short()) board_failed = true;
    if (highest > 0 && store_last_number(bbs_number, highest) != 0) number_not_stored = true;
    clear_bbs_settings();
  }
  free_board_list(board_list);
  if (const int signal_number = platform::interruption()) {
    print_error("巡回を中断しました");
    return 128 + signal_number;
  }
  if (number_not_stored) return 1;
  return board_failed ? 2 : 0;
}

}  // namespace
}  // namespace patrol

int main(int argc, char** argv) {
  platform::take_arguments(argc, argv);
  // Nothing is half done when a container finds no memory: the
  // configuration file is only ever replaced whole, its work files are
  // noted for removal, and a page is stored only when complete.
  platform::end_on_exhausted_memory(platform::Stream::err, patrol::out_of_memory_message, 1);
  return patrol::run(argc, argv);
}
