/*
 * Asks the system's resolver whether a host name resolves and sorts the answer into found, not
 * found or temporary failure; the addresses are freed unread.
 */
#include "platform/name_lookup.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstring>

#include "platform/win32/wide_text.h"

namespace platform {

NameLookup look_up_host(const char* host) {
  // Winsock must start before GetAddrInfoW. The static runs WSAStartup on the first call only, so
  // a failure there lasts for the process.
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  if (!started) return NameLookup::temporary_failure;
  wchar_t name[1024];
  Result<std::size_t> made = win32::to_wide(host, std::strlen(host), name, sizeof name / sizeof name[0] - 1);
  if (!made) return NameLookup::not_found;
  name[made.value()] = L'\0';
  ADDRINFOW hints = {};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  ADDRINFOW* found = nullptr;
  const int result = GetAddrInfoW(name, nullptr, &hints, &found);
  if (result == 0) {
    FreeAddrInfoW(found);
    return NameLookup::found;
  }
  switch (result) {
    case WSATRY_AGAIN:
    case WSA_NOT_ENOUGH_MEMORY:
      return NameLookup::temporary_failure;
    default:
      return NameLookup::not_found;
  }
}

}  // namespace platform
