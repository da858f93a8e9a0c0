// DOS requests as the rest of this layer sees them: the DOS error of a
// failed request as an errno value, and the critical-error guard.
#pragma once
#include <cstdint>

#include "platform/dos/runtime/dos_call.h"
#include "platform/status.h"

namespace platform::dos_host {

// The errno value that stands for a DOS error code.
int reason_of_dos_error(std::uint16_t code);

// The Status of a request: success, or its DOS error (in AX) as a reason.
inline Status status_of(const ::dos::Registers& r) {
  return r.carry ? Status::failure(reason_of_dos_error(r.ax)) : Status();
}

// While one lives, a critical error (a drive not ready, no disk, a device
// fault) fails the request that met it instead of asking the user to
// abort, retry or fail; the handler in force before comes back after.
class CriticalErrorGuard {
 public:
  CriticalErrorGuard();
  ~CriticalErrorGuard();
  CriticalErrorGuard(const CriticalErrorGuard&) = delete;
  CriticalErrorGuard& operator=(const CriticalErrorGuard&) = delete;

 private:
  std::uint16_t old_segment_, old_offset_;
};

// The interrupt vector `n` (segment and offset), and setting it to a
// handler of this program's code segment, or back to one kept before.
void get_vector(std::uint8_t n, std::uint16_t& segment, std::uint16_t& offset);
void set_vector_here(std::uint8_t n, void (*handler)());
void set_vector(std::uint8_t n, std::uint16_t segment, std::uint16_t offset);

// While one lives, DOS's disk transfer area (where find first and find
// next put each entry) is `bytes`; the one before comes back after.
class TransferArea {
 public:
  TransferArea();
  ~TransferArea();
  TransferArea(const TransferArea&) = delete;
  TransferArea& operator=(const TransferArea&) = delete;
  unsigned char bytes[43] = {};

 private:
  std::uint16_t old_segment_, old_offset_;
};

// While one lives, Ctrl-C is DOS's own again (it ends the running child)
// instead of this program's handler.
class DosCtrlC {
 public:
  DosCtrlC();
  ~DosCtrlC();
  DosCtrlC(const DosCtrlC&) = delete;
  DosCtrlC& operator=(const DosCtrlC&) = delete;

 private:
  std::uint16_t ours_segment_, ours_offset_;
};

// A child ended by Ctrl-C: this program is interrupted too, as its handler
// would have it (noted, or the end at once).
void child_ended_by_ctrl_c();

// Whether two DOS paths name the same file: the same bytes but for the case
// of single-byte letters.
bool same_dos_path(const char* a, const char* b);

// Whether the path is one of the files this run removes on Ctrl-C, the
// temporary files it is writing.
bool noted_for_removal(const char* dos_path);

}  // namespace platform::dos_host
