/*
 * Asks the system resolver whether a host name resolves, in any address family, and sorts failures
 * into temporary ones and the rest, which count as not found; the addresses are freed unread.
 */
#include "platform/name_lookup.h"

#include <netdb.h>
#include <sys/socket.h>

namespace platform {

NameLookup look_up_host(const char* host) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const int result = getaddrinfo(host, nullptr, &hints, &found);
  if (result == 0) {
    freeaddrinfo(found);
    return NameLookup::found;
  }
  switch (result) {
    case EAI_AGAIN:
    case EAI_SYSTEM:
    case EAI_MEMORY:
      return NameLookup::temporary_failure;
    default:
      return NameLookup::not_found;
  }
}

}  // namespace platform
