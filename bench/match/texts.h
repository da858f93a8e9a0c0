// The texts of the benchmark's shapes of work, in Shift-JIS.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

// A text of exactly length bytes: filler (Shift-JIS or plain ASCII, none of
// it matching the keys below) cut at a character boundary, then tail.
std::string textEndingWith(const std::string& tail, std::size_t length, bool shiftJis);

// The filler (at least length bytes) cut at a character boundary, padded
// with blanks, then tail: exactly length bytes.
std::string fillerThen(const std::string& filler, const std::string& tail, std::size_t length);

// The first count of 64 literal words for an alternation, none of which
// stands in the filler.
std::vector<std::string> alternationWords(std::size_t count);

// count symbol names as an object module holds them: 6 to 20 bytes, mostly
// ASCII (C names, import stubs, C++ names), some with Japanese in them; about
// two in five begin with _ext.
std::vector<std::string> symbolNames(std::size_t count);
