// DOS file services on INT 21h. DOS runs one program at a time: no other
// run can hold a file, take its name or change it while this one works, so
// a lock is held by being the one program running, and an open file keeps
// its name. DOS has no links, no unnamed files and no permission bits.
#include "platform/file.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/dos/requests.h"
#include "platform/fault.h"
#include "platform/path.h"

namespace platform {

using dos_host::status_of;

namespace {

// A seam failure stands for a file that cannot be reached.
Status injected() { return Status::failure(EACCES); }

::dos::Registers request(std::uint16_t ax, const char* path, std::uint16_t cx = 0) {
  ::dos::Registers r;
  r.ax = ax;
  r.cx = cx;
  r.dx = ::dos::offset_of(path);
  return ::dos::int21(r);
}

bool is_double_byte(const char* p) {
  return is_sjis_lead(static_cast<unsigned char>(p[0])) && is_sjis_trail(static_cast<unsigned char>(p[1]));
}

// The start of a temporary name beside the target, into `out`: the
// target's file name without its extension, at most eight bytes, then ".~"
// and the last letter of the target's extension (or "_"), so that the
// temporary files of M.OBJ and of its backup M.OB_ differ; a random letter
// or digit follows, and the name fits DOS's 8.3. Its length, or 0 when a
// temporary name would not fit `capacity` bytes; where the file's name
// begins goes to `name_start`.
std::size_t temporary_stem(const char* dos_target, char* out, std::size_t capacity, std::size_t& name_start) {
  name_start = 0;
  for (std::size_t i = 0; dos_target[i] != '\0'; i += is_double_byte(dos_target + i) ? 2 : 1)
    if (dos_target[i] == '\\' || dos_target[i] == '/' || dos_target[i] == ':') name_start = i + 1;
  std::size_t end = name_start;
  while (dos_target[end] != '\0' && dos_target[end] != '.') {
    const std::size_t step = is_double_byte(dos_target + end) ? 2 : 1;
    if (end + step - name_start > 8) break;
    end += step;
  }
  char mark = '_';
  if (const char* dot = std::strrchr(dos_target + name_start, '.')) {
    for (const char* p = dot + 1; *p != '\0'; p += is_double_byte(p) ? 2 : 1) mark = is_double_byte(p) ? '_' : *p;
  }
  if (end + 5 > capacity || end + 5 > host_path_capacity) return 0;
  std::memcpy(out, dos_target, end);
  out[end] = '.';
  out[end + 1] = '~';
  out[end + 2] = mark;
  out[end + 3] = '\0';
  return end + 3;
}

// A letter or digit from the BIOS clock and a count, different for each
// try.
char pick_letter() {
  static unsigned count;
  static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::uint32_t ax = 0, cx, dx;
  asm volatile("int $0x1a" : "+a"(ax), "=c"(cx), "=d"(dx));
  return letters[(static_cast<unsigned>(dx) + ++count * 7u) % 36];
}

}  // namespace

const char* error_text(int reason) {
  switch (reason) {
    case 0: return "Success";
    case ENOENT: return "No such file or directory";
    case ENOTDIR: return "Not a directory";
    case EMFILE: return "Too many open files";
    case EACCES: return "Permission denied";
    case EBADF: return "Bad file descriptor";
    case ENOMEM: return "Cannot allocate memory";
    case EXDEV: return "Invalid cross-device link";
    case EROFS: return "Read-only file system";
    case ENOSPC: return "No space left on device";
    case EEXIST: return "File exists";
    case ENAMETOOLONG: return "File name too long";
    case EPERM: return "Operation not permitted";
    case EOPNOTSUPP: return "Operation not supported";
    case EINTR: return "Interrupted system call";
    case EINVAL: return "Invalid argument";
    default: return "Input/output error";
  }
}

namespace {

// Opens or creates with the request in AX: the new handle.
Result<int> handle_request(std::uint16_t ax, const char* dos_path) {
  HostPath path;
  if (Status s = to_host_path(dos_path, path); !s) return s;
  if (fault::next_operation_fails()) return injected();
  ::dos::Registers r = request(ax, path.text);
  if (r.carry) return status_of(r);
  return static_cast<int>(r.ax);
}

}  // namespace

Status File::open(const char* dos_path, Access access) {
  // DOS refuses a read-write open of a read-only file.
  Result<int> handle = handle_request(access == Access::read ? 0x3d00 : 0x3d02, dos_path);
  return handle ? adopt(handle.value()) : handle.status();
}

Status File::create(const char* dos_path) {
  Result<int> handle = handle_request(0x3c00, dos_path);
  return handle ? adopt(handle.value()) : handle.status();
}

Status File::create_new_private(const char* dos_path) {
  // DOS fails with 50h when the name is taken; its files have no owner.
  Result<int> handle = handle_request(0x5b00, dos_path);
  return handle ? adopt(handle.value()) : handle.status();
}

Status File::create_temporary_beside(const char* dos_target, Permissions /*permissions*/, char* dos_path,
                                     std::size_t capacity) {
  std::size_t name_start;
  const std::size_t n = temporary_stem(dos_target, dos_path, capacity, name_start);
  if (n == 0) return Status::failure(ENAMETOOLONG);
  dos_path[n + 1] = '\0';
  for (int attempt = 0; attempt < 64; ++attempt) {
    dos_path[n] = pick_letter();
    Status s = create_new_private(dos_path);
    if (s.reason() != EEXIST) return s;
  }
  return Status::failure(EEXIST);
}

Status File::create_unnamed_beside(const char*, Permissions) { return Status::failure(EOPNOTSUPP); }

Status File::link_beside(const char*, char*, std::size_t) { return Status::failure(EOPNOTSUPP); }

Status remove_abandoned_temporaries(const char* dos_target) {
  // One program at a time: a temporary file of the target that is there
  // now and that this run is not writing (it notes those for removal on
  // Ctrl-C) was left by a run that ended before it could rename or remove
  // it.
  char pattern[host_path_capacity];
  std::size_t name_start;
  const std::size_t n = temporary_stem(dos_target, pattern, sizeof pattern, name_start);
  if (n == 0) return Status::failure(ENAMETOOLONG);
  pattern[n] = '?';
  pattern[n + 1] = '\0';
  // Find first and find next (4Eh, 4Fh) put each entry in the disk
  // transfer area, its name from offset 1Eh; the names are gathered first
  // (there are 36 at most), then removed.
  constexpr int most = 36;
  char names[most][13];
  int count = 0;
  {
    dos_host::TransferArea dta;
    for (::dos::Registers r = request(0x4e00, pattern, 0); !r.carry && count < most;
         r = ::dos::int21(::dos::Registers{0x4f00}))
      std::memcpy(names[count++], dta.bytes + 0x1e, 13);
  }
  char found[host_path_capacity];
  for (int i = 0; i < count; ++i) {
    names[i][12] = '\0';
    if (name_start + std::strlen(names[i]) + 1 > sizeof found) continue;
    std::memcpy(found, pattern, name_start);
    std::strcpy(found + name_start, names[i]);
    if (!dos_host::noted_for_removal(found)) (void)delete_file(found);
  }
  return Status();
}

Status File::lock(Wait /*wait*/) {
  if (fd_ < 0) return Status::failure(EBADF);
  return Status();
}

Result<bool> File::is_named(const char* /*dos_path*/) {
  if (fd_ < 0) return Status::failure(EBADF);
  return true;
}

Status File::take_permissions_of(const char* /*dos_path*/) {
  if (fd_ < 0) return Status::failure(EBADF);
  return Status();
}

Result<std::size_t> File::read_some(void* buffer, std::size_t n) {
  ::dos::Registers r;
  r.ax = 0x3f00;
  r.bx = static_cast<std::uint16_t>(fd_);
  r.cx = static_cast<std::uint16_t>(std::min<std::size_t>(n, 0xff00));
  r.dx = ::dos::offset_of(buffer);
  r = ::dos::int21(r);
  if (r.carry) return status_of(r);
  return static_cast<std::size_t>(r.ax);
}

Status File::put(const unsigned char* bytes, std::size_t n) {
  std::size_t done = 0;
  // A write of 0 bytes would cut the file where it stands.
  while (done < n) {
    if (fault::next_operation_fails()) return fail_writes(ENOSPC);
    ::dos::Registers r;
    r.ax = 0x4000;
    r.bx = static_cast<std::uint16_t>(fd_);
    r.cx = static_cast<std::uint16_t>(std::min<std::size_t>(n - done, 0xff00));
    r.dx = ::dos::offset_of(bytes + done);
    r = ::dos::int21(r);
    if (r.carry) return fail_writes(dos_host::reason_of_dos_error(r.ax));
    if (r.ax == 0) return fail_writes(ENOSPC);  // DOS writes short on a full disk
    done += r.ax;
  }
  return Status();
}

Status File::flush_to_disk() {
  if (fd_ < 0) return Status::failure(EBADF);
  if (Status s = flush_buffer(); !s) return s;
  if (fault::next_operation_fails()) return fail_writes(ENOSPC);
  // Commit (DOS 3.3 and later); an older DOS knows no such request and
  // writes the file's buffers at its close.
  ::dos::Registers r;
  r.ax = 0x6800;
  r.bx = static_cast<std::uint16_t>(fd_);
  r = ::dos::int21(r);
  if (r.carry && r.ax != 0x01) return fail_writes(dos_host::reason_of_dos_error(r.ax));
  return Status();
}

Status File::close() {
  if (fd_ < 0) return Status::failure(EBADF);
  Status result = flush_buffer();
  if (fault::next_operation_fails() && result) result = Status::failure(ENOSPC);
  ::dos::Registers r;
  r.ax = 0x3e00;
  r.bx = static_cast<std::uint16_t>(fd_);
  r = ::dos::int21(r);
  if (r.carry && result) result = status_of(r);
  forget();
  return result;
}

Result<std::size_t> File::size() {
  if (fd_ < 0) return Status::failure(EBADF);
  // Move the file pointer (42h) to the end for the size, then back.
  auto seek = [&](std::uint16_t how, std::uint32_t to, std::uint32_t& at) {
    ::dos::Registers r;
    r.ax = how;
    r.bx = static_cast<std::uint16_t>(fd_);
    r.cx = static_cast<std::uint16_t>(to >> 16);
    r.dx = static_cast<std::uint16_t>(to);
    r = ::dos::int21(r);
    at = static_cast<std::uint32_t>(r.dx) << 16 | r.ax;
    return status_of(r);
  };
  std::uint32_t here = 0, end = 0, back = 0;
  if (Status s = seek(0x4201, 0, here); !s) return s;
  if (Status s = seek(0x4202, 0, end); !s) return s;
  if (Status s = seek(0x4200, here, back); !s) return s;
  return static_cast<std::size_t>(end);
}

// Blocks of memory come from the program's heap.

void MemoryBlock::release() {
  std::free(base_);
  base_ = nullptr;
  size_ = mapped_ = 0;
}

Status MemoryBlock::allocate(std::size_t n) {
  release();
  if (n == 0) n = 1;
  base_ = static_cast<unsigned char*>(std::malloc(n));
  if (base_ == nullptr) return Status::failure(ENOMEM);
  size_ = mapped_ = n;
  return Status();
}

// Whole files and directories.

bool path_exists(const char* dos_path) {
  HostPath path;
  if (!to_host_path(dos_path, path)) return false;
  return !request(0x4300, path.text).carry;
}

Result<unsigned> get_attributes(const char* dos_path) {
  HostPath path;
  if (Status s = to_host_path(dos_path, path); !s) return s;
  if (fault::next_operation_fails()) return injected();
  dos_host::CriticalErrorGuard guard;
  ::dos::Registers r = request(0x4300, path.text);
  if (r.carry) return status_of(r);
  return static_cast<unsigned>(r.cx);
}

Status make_directory(const char* dos_path) {
  HostPath path;
  if (Status s = to_host_path(dos_path, path); !s) return s;
  if (fault::next_operation_fails()) return injected();
  dos_host::CriticalErrorGuard guard;
  return status_of(request(0x3900, path.text));
}

Status delete_file(const char* dos_path) {
  HostPath path;
  if (Status s = to_host_path(dos_path, path); !s) return s;
  if (fault::next_operation_fails()) return injected();
  return status_of(request(0x4100, path.text));
}

namespace {

// DOS rename: fails with EEXIST when the new name is taken.
Status rename_file(const char* from, const char* to) {
  HostPath old_path, new_path;
  if (Status s = to_host_path(from, old_path); !s) return s;
  if (Status s = to_host_path(to, new_path); !s) return s;
  if (fault::next_operation_fails()) return injected();
  // DOS answers "access denied" for a name that is taken.
  if (!request(0x4300, new_path.text).carry) return Status::failure(EEXIST);
  // Rename (56h): the old name at DS:DX, the new one at ES:DI.
  std::uint32_t ax = 0x5600, dx = ::dos::offset_of(old_path.text), di = ::dos::offset_of(new_path.text);
  unsigned char carry;
  asm volatile("pushw %%es\n\tpushw %%ds\n\tpopw %%es\n\tint $0x21\n\tpopw %%es\n\tsetc %[carry]"
               : "+a"(ax), "+d"(dx), "+D"(di), [carry] "=qm"(carry)
               :
               : "memory", "cc");
  ::dos::Registers r;
  r.ax = static_cast<std::uint16_t>(ax);
  r.carry = carry != 0;
  return status_of(r);
}

}  // namespace

Status replace_file(const char* from, const char* to) {
  // DOS renames only to a free name: the old file goes first, once the new
  // one is sure to be there. No other program runs in between.
  if (!path_exists(from)) return Status::failure(ENOENT);
  if (Status s = delete_file(to); !s && s.reason() != ENOENT) return s;
  return rename_file(from, to);
}

Status link_file(const char*, const char*) { return Status::failure(EPERM); }

Status flush_directory_of(const char*) {
  // DOS writes a directory entry when the file is closed or renamed.
  return Status();
}

Status follow_links(const char* dos_path, char* dos_target, std::size_t capacity) {
  const std::size_t n = std::strlen(dos_path);
  if (n >= capacity) return Status::failure(ENAMETOOLONG);
  std::memcpy(dos_target, dos_path, n + 1);
  return Status();
}

}  // namespace platform
