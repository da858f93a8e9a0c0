// Host name lookups, for telling a name that does not exist from a resolver
// that cannot answer just now.
#pragma once

namespace platform {

enum class NameLookup { found, not_found, temporary_failure };

// Asks the system's resolver for the addresses of `host` (a name or an
// address in text). temporary_failure when the resolver could not answer
// (no server reached, a time-out, a failure it calls temporary), not_found
// when the name has no address.
NameLookup look_up_host(const char* host);

}  // namespace platform
