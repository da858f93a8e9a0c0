// Names between the programs' Shift-JIS and this host's UTF-8.
//
// On this host the file system's names, the environment's paths and the
// command lines are UTF-8, as Wine maps a Windows program's code-page names
// to UTF-8 Unix names. A name is converted whole where it meets the system;
// one that cannot be converted is refused (EILSEQ), never passed on as other
// bytes.
#pragma once
#include <cstddef>

#include "platform/status.h"

namespace platform::posix {

// The Shift-JIS text `sjis` (`n` bytes) in UTF-8, into `utf8` of `capacity`
// bytes with a terminator. EILSEQ for bytes that are not Shift-JIS (a lone
// lead byte, 0x80, 0xA0, 0xFD-0xFF), ENAMETOOLONG when it does not fit.
Status sjis_to_utf8(const char* sjis, std::size_t n, char* utf8, std::size_t capacity);

// A host name in Shift-JIS, into `sjis` of `capacity` bytes with a
// terminator. EILSEQ when it is not UTF-8, or has a character without a
// Shift-JIS form or one whose form would name another file (it does not
// come back as the same UTF-8); then `sjis` holds shown_host_name's form
// of it for a message. ENAMETOOLONG when it does not fit.
Status utf8_to_sjis(const char* utf8, char* sjis, std::size_t capacity);

// The bytes of the UTF-8 character that begins at `p`: 1 for ASCII and for
// a byte that begins no whole sequence.
std::size_t utf8_sequence_length(const char* p);

// The one UTF-8 character of `n` bytes at `p` in Shift-JIS, terminated,
// into `sjis` (at least 8 bytes); false when it has no Shift-JIS form that
// comes back as the same character.
bool sjis_from_utf8_character(const char* p, std::size_t n, char* sjis);

// A host name that cannot be converted, as a message shows it: what
// converts in Shift-JIS, every other byte as \xHH.
void shown_host_name(const char* utf8, char* shown, std::size_t capacity);

// Whether the locale's character set (LC_ALL, else LC_CTYPE, else LANG) is
// UTF-8: the console's and the typed arguments' encoding.
bool locale_is_utf8();

}  // namespace platform::posix
