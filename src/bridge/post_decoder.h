// Decoding of an invoke-endpoint POST into an InvokeRequest. The transport
// answers the method and finds the web view first; this reads the rest of
// the request in a fixed order, and the first failing check's message is
// the whole 500 answer the page sees.
#pragma once

#include <string>
#include <string_view>

#include "bridge/invoke_request.h"
#include "support/http.h"
#include "support/result.h"

namespace pavo {

// The command text of an invoke-endpoint URL ("ipc://localhost/<encoded>"):
// its path without the leading "/", percent-decoded, invalid UTF-8 replaced.
std::string InvokeCommandFromUrl(std::string_view url);

// Reads command, content type, invoke key, origin, callback ids and body,
// in that order. The method is not looked at. The request's headers and
// body move into the invocation.
Result<InvokeRequest> DecodeInvokePost(HttpRequest request);

}  // namespace pavo
