#include "patrol/lastno.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "patrol/decimal.h"
#include "patrol/messages.h"
#include "patrol/settings.h"
#include "patrol/text_utils.h"
#include "platform/file.h"
#include "platform/path.h"
#include "platform/replacement_file.h"
#include "platform/text_stream.h"

namespace patrol {

// The configuration file is never rewritten in place. Its copy, the new
// backup, and its new text are each written to a replacement
// (platform/replacement_file.h) beside the backup and the file, with the
// file's permissions, owner and group, and put on the disk; only then does
// the new text take the file's place, and the copy the backup's. Whenever
// the run stops, by a failure, a full disk or being killed, the
// configuration holds its previous or its new content under its own name,
// and the previous backup stays until the new one is whole. A name that is
// a symbolic link is followed: the file it leads to is replaced in its own
// directory, and the link stays.

namespace {

using platform::ReplacementFile;
using platform::Status;

// Writes the new LASTNO line in place of the old line `line`.
Status write_lastno_line(platform::TextWriter& out, const char* line, std::int32_t highest) {
  const long lastno = bbs_settings.lastno;
  Status written;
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
  if (!written) return written;
  if (bbs_settings.lastno == highest) return out.put("\n");
  return out.printf("(%ld)\n", static_cast<long>(highest));
}

// Copies the configuration into `out` with the first LASTNO line of each
// section of board `bbs_number` rewritten (a second header line of the board
// starts its section again). The loader reads nothing behind the end line, a
// single full stop: what follows it is copied unchanged.
Status write_new_settings(platform::TextReader& in, platform::TextWriter& out, short bbs_number,
                          std::int32_t highest) {
  char header[board_header_capacity];
  board_header(header, bbs_number);
  bool inside = false, ended = false;
  char line[256];
  while (in.read_line(line, sizeof line)) {
    ended = ended || std::strcmp(line, ".\n") == 0;
    if (ended) {
      inside = false;
    } else if (is_board_header(line, header)) {
      inside = true;
    } else if (inside && line[0] == '@') {
      inside = false;
    }
    Status written;
    if (inside && std::strncmp(line, "LASTNO", 6) == 0) {
      written = write_lastno_line(out, line, highest);
      inside = false;
    } else {
      written = out.put(line);
    }
    if (!written) return written;
  }
  return in.status();
}

// Hands the bytes of the file at `path` from `offset` to its end to
// `take(block, n)` in small blocks, until it answers false.
template <class Take>
Status read_from(const char* path, std::int64_t offset, Take take) {
  platform::File file;
  if (Status s = file.open(path, platform::File::Access::read); !s) return s;
  char block[512];
  for (std::int64_t at = 0;;) {  // `at` counts the bytes passed over
    const std::size_t want =
        at < offset ? static_cast<std::size_t>(std::min<std::int64_t>(offset - at, sizeof block)) : sizeof block;
    platform::Result<std::size_t> got = file.read(block, want);
    if (!got) return got.status();
    if (got.value() == 0) return at < offset ? Status::failure(EIO) : Status();  // EIO: it is shorter now
    if (at < offset) {
      at += static_cast<std::int64_t>(got.value());
    } else if (!take(block, got.value())) {
      return Status();
    }
  }
}

// A Ctrl-Z ends the settings as they are read, but what the file holds from
// there on is the user's: it follows the new text byte for byte, unless it
// is no more than the file's end mark (CR, LF and Ctrl-Z bytes), which is
// left out.
Status copy_from_ctrl_z(const char* path, std::int64_t offset, platform::TextWriter& out) {
  bool text_follows = false;
  if (Status s = read_from(path, offset,
                           [&](const char* block, std::size_t n) {
                             for (std::size_t i = 0; i < n && !text_follows; ++i)
                               text_follows = block[i] != '\r' && block[i] != '\n' && block[i] != 0x1A;
                             return !text_follows;
                           });
      !s)
    return s;
  if (!text_follows) return Status();
  Status written;
  if (Status s = read_from(path, offset,
                           [&](const char* block, std::size_t n) {
                             written = out.put_bytes(block, n);
                             return written.ok();
                           });
      !s)
    return s;
  return written;
}

// The backup: a byte-for-byte copy of the configuration file at `target`,
// whole on the disk, in a replacement of `backup`.
Status copy_for_backup(const char* target, const char* backup, ReplacementFile& copy) {
  platform::File from;
  if (Status s = from.open(target, platform::File::Access::read); !s) return s;
  if (Status s = copy.open(backup, target); !s) return s;
  if (Status s = platform::copy_contents(from, copy.file()); !s) return s;
  return copy.file().flush_to_disk();
}

// The new text of the configuration file at `target`, in a replacement of
// it.
Status write_new_text(const char* target, short bbs_number, std::int32_t highest, ReplacementFile& renewed) {
  platform::TextReader in;
  if (Status s = in.open(target); !s) return s;
  if (Status s = renewed.open(target, target); !s) return s;
  platform::TextWriter out(renewed.file());
  if (Status s = write_new_settings(in, out, bbs_number, highest); !s) return s;
  if (in.ctrl_z_offset() < 0) return Status();
  return copy_from_ctrl_z(target, in.ctrl_z_offset(), out);
}

// The message of a write-back that left the configuration as it was.
int not_stored(Status why) {
  print_error("設定ファイルに LASTNO を保存できませんでした: %s: %s", settings_path, why.text());
  return -1;
}

}  // namespace

int store_last_number(short bbs_number, std::int32_t highest) {
  char target[platform::host_path_capacity];
  if (Status s = platform::follow_links(settings_path, target, sizeof target); !s) return not_stored(s);
  const std::string backup = with_extension(target, ".BAK");

  ReplacementFile copy, renewed;
  if (Status s = copy_for_backup(target, backup.c_str(), copy); !s) return not_stored(s);
  if (Status s = write_new_text(target, bbs_number, highest, renewed); !s) return not_stored(s);
  if (Status s = renewed.commit(ReplacementFile::Commit::durable); !s) return not_stored(s);

  // The number is stored now; a backup that cannot follow leaves the older
  // one in its place.
  if (Status s = copy.commit(ReplacementFile::Commit::durable); !s) {
    print_error("バックアップファイルを更新できませんでした: %s: %s", backup.c_str(), s.text());
    return -1;
  }
  return 0;
}

}  // namespace patrol
