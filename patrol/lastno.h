// Write-back of a board's last-read number into the configuration file.
#pragma once
#include <cstdint>

namespace patrol {

// Rewrites the LASTNO line of board `bbs_number` from bbs_settings.lastno,
// noting `highest` in parentheses when the two differ; keeps the previous
// file as the backup. 0 when rewritten; -1 after the message that says what
// failed: the number was not stored (the file is as it was, and so is the
// backup), or it was and the backup could not be renewed.
int store_last_number(short bbs_number, std::int32_t highest);

}  // namespace patrol
