// The sizes DOS chooses (platform/host_sizes.h brings them in). A .COM
// program's code, data, heap and stack share one 64 KB segment, so every
// buffer here is a few hundred bytes or a few KB, and the matcher's bounds
// are those of the texts DOS can give it: a command line of at most 126
// bytes, symbol names and lines of at most 255.
#pragma once

namespace platform::host_sizes {

// Files and the console.
inline constexpr std::size_t file_buffer = 1024;      // a File's reads and writes
inline constexpr std::size_t copy_buffer = 1024;      // one step of copy_contents
inline constexpr std::size_t text_chunk = 512;        // a TextReader's reads
inline constexpr std::size_t formatted_text = 512;    // one TextWriter::printf
inline constexpr std::size_t console_message = 1024;  // one formatted console message
inline constexpr std::size_t console_listing = 1024;  // extmend's listing, gathered for the console
inline constexpr std::size_t host_path = 128;         // the longest path DOS takes, with its 0

// The matcher's bounds (match/limits.h says what each one bounds): any
// pattern of a command line fits (four words a byte), any 255-byte text.
inline constexpr std::size_t match_pattern_words = 512;
inline constexpr std::size_t match_group_depth = 64;
inline constexpr std::size_t match_text_bytes = 256;
inline constexpr std::size_t match_slotted_words = 256;
inline constexpr std::size_t match_slots = 1024;
inline constexpr std::size_t match_memo_bits = std::size_t{1} << 14;
inline constexpr std::size_t match_choices = 512;
inline constexpr std::size_t match_trail = 512;
inline constexpr std::uint32_t match_steps = 1024u * 1024;
inline constexpr std::size_t match_literal_alternatives = 8;
inline constexpr std::size_t match_class_tables = 1;

}  // namespace platform::host_sizes
