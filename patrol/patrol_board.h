// The patrol of one board: survey of the index page, fetch of the unread
// message pages.
#pragma once
#include <cstdint>

namespace patrol {

// -1 when the patrol failed or was interrupted before the fetch, 0 when
// nothing is unread, otherwise the board's highest message number
// (bbs_settings.lastno tells how far the fetch got).
std::int32_t patrol_board();

// Whether the last patrol_board failed, or stopped its fetch short because an
// exchange failed or an end command could not be run (the run then ends
// with status 2). A fetch that readmax ends is whole.
bool patrol_fell_short();

}  // namespace patrol
