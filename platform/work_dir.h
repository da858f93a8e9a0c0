// The work directory of a tool that keeps work files under fixed names.
#pragma once
#include <string>

namespace platform {

// In a directory that other users can write to, anyone could plant a link
// at a fixed name, so the work files go into the user's own directory
// inside it ("webpatrol-<uid>"), created with access for the user alone.
//
// Gives true and an empty `subdirectory` when `dos_dir` is not writable by
// others, by its mode or as another user's own (or does not exist: creating
// the files there then fails on its own); true and the subdirectory's name
// when that directory is in place (made now, or found to be a real directory
// owned by the user, closed to everyone else); false, with its name in
// `subdirectory`, when it cannot be had.
bool private_work_subdirectory(const char* dos_dir, const char* prefix, std::string& subdirectory);

}  // namespace platform
