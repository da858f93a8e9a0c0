// The object file's path and its backup's path, from the first argument.
#pragma once
#include <cstddef>

namespace module_paths {

constexpr std::size_t capacity = 128;  // 127 characters and the terminator

// The first "." of the file-name part (after the last "\", "/" or drive
// colon) ends the base name: "SRC.V2\FOO.OBJ" gives "SRC.V2\FOO.OBJ" and
// "SRC.V2\FOO.ob_"; "FOO" gives "FOO.obj" and "FOO.ob_". False when
// either path would be over 127 characters (nothing stored then).
bool derive(const char* argument, char* objectPath, char* backupPath);

// True when the two paths name the same file on DOS: equal apart from the
// case of single-byte letters.
bool sameFile(const char* a, const char* b);

// Offset of the file-name part of a path: just after its last directory
// separator or drive colon.
std::size_t fileNameStart(const char* path);

}  // namespace module_paths
