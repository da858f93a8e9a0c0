/*
 * Derives the object and backup paths and compares them, stepping by whole characters so that the
 * second byte of a double-byte character is never taken for a backslash or a letter to fold.
 */
#include "objedit/module_paths.h"

#include <cstring>

#include "platform/sjis.h"

namespace module_paths {

namespace {

// The next character after the one at i, stepping over double-byte ones.
std::size_t nextChar(const char* text, std::size_t i) {
  // A lead byte right before the terminator counts as one character, or the step would jump past
  // the end of the text.
  if (platform::is_sjis_lead(static_cast<unsigned char>(text[i])) && text[i + 1] != '\0')
    return i + 2;
  return i + 1;
}

unsigned char foldCase(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return (u >= 'a' && u <= 'z') ? static_cast<unsigned char>(u - 'a' + 'A') : u;
}

}  // namespace

std::size_t fileNameStart(const char* path) {
  std::size_t start = 0;
  for (std::size_t i = 0; path[i] != '\0'; i = nextChar(path, i)) {
    char c = path[i];
    if (c == '\\' || c == '/' || (c == ':' && i == 1)) start = i + 1;
  }
  return start;
}

bool derive(const char* argument, char* objectPath, char* backupPath) {
  std::size_t length = std::strlen(argument);
  std::size_t dot = fileNameStart(argument);
  while (argument[dot] != '\0' && argument[dot] != '.') dot = nextChar(argument, dot);
  bool hasDot = argument[dot] == '.';
  // "FOO" has length 3 and no dot, so both paths come to 7 characters.
  std::size_t objectLength = hasDot ? length : length + 4;
  std::size_t backupLength = dot + 4;
  if (objectLength >= capacity || backupLength >= capacity) return false;
  std::memcpy(objectPath, argument, length);
  // The count takes in the terminator: 1 byte when the argument has its dot, 5 when ".obj" is
  // added.
  std::memcpy(objectPath + length, hasDot ? "" : ".obj", objectLength - length + 1);
  std::memcpy(backupPath, argument, dot);
  std::memcpy(backupPath + dot, ".ob_", 5);
  return true;
}

bool sameFile(const char* a, const char* b) {
  std::size_t i = 0;
  for (;;) {
    // Equal only when both paths end here together; one that is merely the beginning of the other
    // differs.
    if (a[i] == '\0' || b[i] == '\0') return a[i] == b[i];
    std::size_t next = nextChar(a, i);
    if (next == i + 2) {  // a double-byte character compares exactly
      if (a[i] != b[i] || a[i + 1] != b[i + 1]) return false;
    } else if (foldCase(a[i]) != foldCase(b[i])) {
      return false;
    }
    i = next;
  }
}

}  // namespace module_paths
