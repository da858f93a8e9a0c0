// Write-back of a board's last-read number into the configuration file.
#pragma once
#include <cstdint>

// Rewrites the LASTNO line of board `bbs_number` from bbs_settings.lastno,
// noting `highest` in parentheses when the two differ; keeps the previous
// file as the backup. 0 when rewritten, -1 when the file is as it was.
int store_last_number(short bbs_number, std::int32_t highest);
