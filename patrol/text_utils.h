// Shift-JIS-aware searches and the small copy helpers of the text buffers.
//
// In Shift-JIS the second byte of a double-byte character can have the value
// of an ASCII separator (0x5C, the backslash, ends 表, ソ and 能), so every
// search for a separator classifies the bytes from the start of the text.
#pragma once
#include <string>

namespace patrol {

// Kind of the byte at `index` of `text`: 0 single-byte character, 1 first
// byte of a double-byte character, 2 its second byte, -1 out of range.
int sjis_byte_kind(const char* text, short index);

// The first (last) byte equal to `c` that is a single-byte character, or null.
char* sjis_find_char(const char* text, char c);
char* sjis_find_last_char(const char* text, char c);

// The last single-byte "\" or "/" of a path (DOS takes either for a
// separator; a "/" stands in paths that come from the host behind a byte that
// is no character's first half), or null.
char* last_path_separator(const char* path);

// `path` with its file name's extension (from the name's last full stop)
// replaced by `extension`, or with `extension` appended when it has none.
std::string with_extension(const char* path, const char* extension);

// True when the text's last character is a single-byte backslash (not the
// second byte of a double-byte character such as 表).
bool ends_in_backslash(const char* text);

// Copies `source` with its terminator; the two may overlap.
char* copy_text(char* target, const char* source);
// Copies at most n bytes of `source` and a terminator; the two may overlap.
char* copy_text_n(char* target, const char* source, unsigned n);
// Appends `source` behind the last character of `target`.
char* append_text(char* target, const char* source);

}  // namespace patrol
