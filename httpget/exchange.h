// One HTTP exchange, as an order file describes it, on the transport of
// this build (transfer.h).
#pragma once

#include "httpget/result.h"
#include "httpget/order_file.h"
#include "httpget/request_entity.h"
#include "httpget/settings.h"

namespace httpget {

// Sends the request of `order` (with `entity` for a POST), follows
// redirects, and stores the final response: its header lines in the
// Response-Header file, its decoded body in the Response-Entity-Body file
// (put in place only when the whole body arrived and every content coding
// ended where its stream says). A "try again" status or a network failure
// that may pass is tried again, as the settings say. Succeeds when the
// exchange completed, whatever the HTTP status but those; otherwise the
// older page is kept.
Result<> run_exchange(const Order& order, const RequestEntity& entity, const Settings& settings);

}  // namespace httpget
