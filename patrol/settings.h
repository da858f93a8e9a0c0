// The configuration file: its name and place, and the loading of one board's
// section into the run's one settings record.
#pragma once
#include <cstdint>

#include "platform/text_stream.h"

namespace patrol {

struct BbsSettings {
  char* url;          // URL: index page address (required)
  char* index_param;  // INDEX_PARAM: body of a POST index request
  char* maxno_key;    // MAXNO_KEY: pattern before the highest number (required)
  char* request_url;  // REQUEST_URL: message URL template, "%%%" for the number
  char* request;      // REQUEST: message POST body template
  char* endcmd;       // ENDCMD: command run for every stored page
  char outdir[81];    // OUTDIR: output directory, ends in "\" once checked
  char prefix[5];     // PREFIX: at most 4 bytes before the page number
  std::int32_t lastno;  // LASTNO: last message number read
  std::int16_t readmax; // READMAX: most messages fetched in one patrol
};

// The settings of the board being run; defaults between boards.
extern BbsSettings bbs_settings;

// The configuration file's path, found once per run.
extern char settings_path[80];
extern bool settings_path_found;
// Set until the loader first reaches a board's section; colour keys are
// taken from the lines before it.
extern bool colours_pending;

// Fills `path` (80 bytes) with the name of the configuration file: the
// program's file name with ".INI" for its extension, in the current
// directory if there, else beside the program. 0 when it exists, -1 when
// not, -2 (after a message) when it exists under a name that does not fit.
int locate_settings_file(char* path, const char* extension, const char* program_path);

// Locates the configuration file into settings_path once per run: 0, or -1
// after the message that says why not.
int find_settings_file(const char* program_path, const char* extension);

// Locates the configuration file into settings_path (unless `known`, when
// settings_path already holds it) and opens it: 0, or -1 after the one
// message that says why not.
int open_settings_file(platform::TextReader& file, const char* program_path, const char* extension,
                       bool known);

// Loads the section of board `bbs_number` into bbs_settings: 0, or -1 after
// a message.
int load_settings(const char* program_path, const char* extension, short bbs_number);
int read_board_section(platform::TextReader& file, short bbs_number);

// The header text of board `bbs_number`'s section, "@n", into `header`.
constexpr int board_header_capacity = 8;  // "@-32768" and the terminator
void board_header(char* header, short bbs_number);

// True when `line` is the header `header` ("@n") of a board's section: it
// begins with it and no digit follows, so "@10" never passes for board 1.
bool is_board_header(const char* line, const char* header);

// The place in `line` where the value of the key of length `key_length` at
// its start begins: behind blanks, control white space and "=" signs.
char* skip_to_value(char* line, int key_length);

void report_settings_defect(short bbs_number, const char* reason);

// Frees the texts of bbs_settings and restores every default.
void clear_bbs_settings();

}  // namespace patrol
