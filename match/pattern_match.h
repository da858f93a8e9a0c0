// The regular-expression matcher shared by webpatrol and extmend.
//
// Pattern and text are zero-terminated Shift-JIS byte strings; a double-byte
// character is one character to every operator. The two programs speak two
// dialects of one pattern language, which differ in "$" inside a group and in
// a "|" with nothing before it.
#pragma once
#include <cstdint>

struct MatchSpan {
  std::uint16_t byteOffset;  // bytes of the text before the match
  std::uint16_t charOffset;  // characters of the text before the match
  std::uint16_t byteLength;  // bytes of the match
  std::uint16_t charLength;  // characters of the match
};

enum class PatternDialect { webpatrol, extmend };

// 1 when the text holds a match of the pattern, with the leftmost match in
// *span; 0 when it does not (or when the work of the call passed its bound).
std::int16_t matchPattern(MatchSpan* span, const char* text, const char* pattern,
                          PatternDialect dialect);
