// Decoding of the JSON text a page posts through window.ipc.postMessage into
// an InvokeRequest. Used by the transport's message handler; a failure's
// message is what the page's console shows.
#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

#include "bridge/invoke_request.h"
#include "bridge/page_json.h"
#include "support/result.h"

namespace pavo {

struct PostedMessage {
  InvokeRequest request;
  // Set by the page once its POSTs have failed; such a document cannot use
  // the channel-data fetch path, so answers must come inline.
  bool custom_protocol_ipc_blocked = false;
};

// Reads "cmd", "callback", "error", "payload" and "__SHELL_INVOKE_KEY__"
// (required) and "options" (optional: "headers", "customProtocolIpcBlocked").
// The origin is `sender_url`, the document URL the web view reports; nothing
// inside the message can claim a different one. The payload may nest
// kPageJsonDepthLimit levels, as a POST body may; the message object around
// it is one more.
Result<PostedMessage> DecodePostedMessage(std::string_view text, std::string_view sender_url);

}  // namespace pavo
