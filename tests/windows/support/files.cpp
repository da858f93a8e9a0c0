// The scratch files of tests/support/files.h on Windows. Paths are
// Shift-JIS texts, as the programs' own are, and reach the system through
// its wide calls.
#include "tests/support/files.h"

#include <windows.h>

#include <algorithm>
#include <stdexcept>

#include "tests/windows/support/wide.h"

namespace testing_support {

namespace {

// Works depth first, because RemoveDirectoryW takes only an empty directory. Failed deletions are
// ignored, so what cannot be removed stays behind without an error.
void remove_tree(const std::wstring& path) {
  WIN32_FIND_DATAW entry;
  HANDLE find = FindFirstFileW((path + L"\\*").c_str(), &entry);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = entry.cFileName;
      // Following these two would recurse into the same directory again or climb into its parent.
      if (name == L"." || name == L"..") continue;
      const std::wstring child = path + L"\\" + name;
      // DeleteFileW refuses a read-only file, so the attributes are reset first. The directory
      // test below reads the attributes saved in entry, which this call does not change.
      SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
      if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) remove_tree(child);
      else DeleteFileW(child.c_str());
    } while (FindNextFileW(find, &entry));
    // Closed before the removal below, since an open search handle can keep the directory from
    // going away.
    FindClose(find);
  }
  RemoveDirectoryW(path.c_str());
}

}  // namespace

ScratchDir::ScratchDir() {
  wchar_t temp[MAX_PATH + 1];
  const DWORD n = GetTempPathW(MAX_PATH + 1, temp);
  // The result is 0 on failure, and the size needed when the buffer is too small.
  if (n == 0 || n > MAX_PATH) throw std::runtime_error("GetTempPathW");
  // CreateDirectoryW fails on an existing name, so a directory is never shared with an earlier
  // owner. Process 1234 at tick 5000 tries wptest.1234.5000 first, and wptest.1234.5001 next if
  // the tick has not moved.
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    const std::wstring candidate = std::wstring(temp) + L"wptest." + std::to_wstring(GetCurrentProcessId()) + L"." +
                                   std::to_wstring(GetTickCount() + attempt);
    if (CreateDirectoryW(candidate.c_str(), nullptr)) {
      path_ = narrow(candidate);
      return;
    }
  }
  throw std::runtime_error("no scratch directory");
}

ScratchDir::~ScratchDir() { remove_tree(wide(path_)); }

std::string read_file(const std::string& path) {
  // Sharing all access lets a file be read while another process still has it open for writing, if
  // that process's own sharing mode permits reading.
  HANDLE h = CreateFileW(wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, 0, nullptr);
  std::string bytes;
  // A file that cannot be opened gives the same empty string as an empty file; file_exists tells a
  // missing one apart.
  if (h == INVALID_HANDLE_VALUE) return bytes;
  char buffer[65536];
  DWORD got = 0;
  while (ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
  CloseHandle(h);
  return bytes;
}

void write_file(const std::string& path, const std::string& bytes) {
  HANDLE h = CreateFileW(wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot write " + path);
  DWORD put = 0;
  // Empty content skips the write and leaves put at 0, which matches the size below. A short write
  // counts as a failure too.
  const BOOL ok = bytes.empty() || WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
  CloseHandle(h);
  if (!ok || put != bytes.size()) throw std::runtime_error("cannot write " + path);
}

// True for directories as well as files.
bool file_exists(const std::string& path) { return GetFileAttributesW(wide(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

std::vector<std::string> list_dir(const std::string& path) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW entry;
  HANDLE find = FindFirstFileW((wide(path) + L"\\*").c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring name = entry.cFileName;
    if (name != L"." && name != L"..") names.push_back(narrow(name));
  } while (FindNextFileW(find, &entry));
  FindClose(find);
  // Sorted by the bytes of the Shift-JIS names, so the result does not depend on the order in
  // which the file system lists them.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace testing_support
