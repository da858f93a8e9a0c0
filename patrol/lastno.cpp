#include "patrol/lastno.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "patrol/decimal.h"
#include "patrol/settings.h"
#include "patrol/text_utils.h"
#include "platform/file.h"
#include "platform/text_stream.h"

// The configuration file is never rewritten in place: the new text goes to
// a temporary file beside it, which is flushed to the disk and then put in
// place in one step. Whenever the run stops, by a failure or by being
// killed, the file holds its previous or its new content under its own name.

namespace {

// The configuration path with the text from its last full stop replaced by
// `extension` (appended when there is none); false when it does not fit.
bool sibling_name(char* name, const char* extension) {
  std::string path = settings_path;
  const char* dot = sjis_find_last_char(settings_path, '.');
  if (dot != nullptr) path.resize(static_cast<std::size_t>(dot - settings_path));
  path += extension;
  if (path.size() > 80) return false;
  copy_text(name, path.c_str());
  return true;
}

// A byte-for-byte copy of the configuration file as the backup.
bool copy_to_backup(const char* backup) {
  platform::File from, to;
  if (!from.open(settings_path, platform::File::Access::read)) return false;
  if (!to.create(backup)) return false;
  char buffer[4096];
  platform::Result<std::size_t> got = 0;
  while ((got = from.read(buffer, sizeof buffer)) && got.value() > 0)
    if (!to.write(buffer, got.value())) break;
  bool ok = got && got.value() == 0 && to.flush_to_disk();
  ok = to.close() && ok;
  (void)from.close();
  return ok;
}

// Writes the new LASTNO line in place of the old line `line`.
bool write_lastno_line(platform::TextWriter& out, const char* line, std::int32_t highest) {
  const long lastno = bbs_settings.lastno;
  platform::Status written;
  const char* equals = sjis_find_last_char(line, '=');
  const char* digit = equals;
  while (digit != nullptr && *digit != '\0' && !is_decimal_digit(*digit)) ++digit;
  if (digit == nullptr || *digit == '\0') {
    written = out.printf("LASTNO = %ld", lastno);
  } else {
    // A sign before the old number goes with it: the new number brings
    // its own.
    if (digit > equals + 1 && (digit[-1] == '-' || digit[-1] == '+')) --digit;
    std::string kept(line, static_cast<std::size_t>(digit - line));
    written = out.printf("%s%ld", kept.c_str(), lastno);
  }
  if (bbs_settings.lastno == highest) return out.put("\n") && written;
  return out.printf("(%ld)\n", static_cast<long>(highest)) && written;
}

// Copies the configuration into `out` with the first LASTNO line of board
// `bbs_number`'s section rewritten; false when a write failed.
bool write_new_settings(platform::TextReader& in, platform::TextWriter& out, short bbs_number,
                        std::int32_t highest) {
  char header[board_header_capacity];
  board_header(header, bbs_number);
  bool inside = false, done = false, ok = true;
  char line[256];
  while (in.read_line(line, sizeof line)) {
    if (!done && !inside && is_board_header(line, header)) {
      inside = true;
    } else if (inside && line[0] == '@') {
      inside = false;
    }
    if (inside && std::strncmp(line, "LASTNO", 6) == 0) {
      ok = write_lastno_line(out, line, highest) && ok;
      inside = false;
      done = true;
    } else {
      ok = out.put(line) && ok;
    }
  }
  return ok;
}

}  // namespace

int store_last_number(short bbs_number, std::int32_t highest) {
  char backup[81], temporary[81];
  if (!sibling_name(backup, ".BAK") || !sibling_name(temporary, ".$$$")) return -1;

  (void)platform::delete_file(backup);
  if (!copy_to_backup(backup)) return -1;

  platform::TextReader in;
  if (!in.open(settings_path)) return -1;
  (void)platform::delete_file(temporary);
  platform::TextWriter out;
  if (!out.create(temporary)) {
    (void)in.close();
    return -1;
  }
  bool ok = write_new_settings(in, out, bbs_number, highest) && in.status();
  (void)in.close();
  ok = out.flush_to_disk() && ok;
  ok = out.close() && ok;
  if (!ok || !platform::replace_file(temporary, settings_path)) {
    (void)platform::delete_file(temporary);
    return -1;
  }
  return 0;
}
