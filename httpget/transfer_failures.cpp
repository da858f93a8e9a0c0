// The failures whose words the exchange and every transport share.
#include "httpget/transfer.h"

namespace httpget {

// Turns a failure into a try's result, which keeps status 0 and retry_after_ms -1 even if a
// response had begun, and words failures from the host or limit concerned.
TransferResult failed(Failure failure, bool retryable) {
  TransferResult result;
  result.failure = std::move(failure);
  result.retryable = retryable;
  return result;
}

Failure host_not_found(const std::string& host) { return {exit_host_not_found, "host not found: " + host}; }

// Whether to retry is left to failed(), whose default, no, WinHTTP's failure_of keeps here.
Failure too_many_redirects(const Settings& settings) {
  return {exit_too_many_redirects, "too many redirects (more than " + std::to_string(settings.max_redirects) + ")"};
}

// The default limit, 64 << 20, reads as 67108864 bytes.
Failure too_large(const Settings& settings) {
  return {exit_too_large, "page larger than " + std::to_string(settings.max_size) + " bytes (HTTPGET_MAX_SIZE)"};
}

}  // namespace httpget
