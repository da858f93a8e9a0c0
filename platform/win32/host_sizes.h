// The sizes this host chooses (platform/host_sizes.h brings them in).
#pragma once

namespace platform::host_sizes {

// Files and the console.
inline constexpr std::size_t file_buffer = 32768;      // a File's reads and writes
inline constexpr std::size_t copy_buffer = 16384;      // one step of copy_contents
inline constexpr std::size_t text_chunk = 8192;        // a TextReader's reads
inline constexpr std::size_t formatted_text = 4096;    // one TextWriter::printf
inline constexpr std::size_t console_message = 16384;  // one formatted console message
inline constexpr std::size_t console_listing = 32768;  // extmend's listing, gathered for the console
inline constexpr std::size_t host_path = 4096;         // a host path, for the wide file calls too

// The matcher's bounds (match/limits.h says what each one bounds).
inline constexpr std::size_t match_pattern_words = 4096;
inline constexpr std::size_t match_group_depth = 256;
inline constexpr std::size_t match_text_bytes = 1024;
inline constexpr std::size_t match_slotted_words = 1024;
inline constexpr std::size_t match_slots = 8192;
inline constexpr std::size_t match_memo_bits = std::size_t{1} << 18;
inline constexpr std::size_t match_choices = 4096;
inline constexpr std::size_t match_trail = 4096;
inline constexpr std::uint32_t match_steps = 16u * 1024 * 1024;
inline constexpr std::size_t match_literal_alternatives = 64;
inline constexpr std::size_t match_class_tables = 4;

}  // namespace platform::host_sizes
