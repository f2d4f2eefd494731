#include "bridge/channel_family.h"

#include "support/decimal.h"

namespace pavo {

bool ChannelFamily::Accept(Invocation& invocation) {
  if (invocation.command != "fetch") return false;
  auto header = invocation.headers.Get("Shell-Channel-Id");
  std::optional<std::uint32_t> id;
  if (header && IsVisibleAscii(*header)) id = ParseUint32(*header);
  if (!id) {
    invocation.responder.Respond(InvokeResponse::Error("missing channel id header"));
    return true;
  }
  auto body =
      queue_->Take(*id, invocation.webview ? invocation.webview->document() : 0, invocation.origin);
  if (!body) {
    invocation.responder.Respond(InvokeResponse::Error("data not found"));
    return true;
  }
  invocation.responder.Respond(
      std::visit([](auto&& value) { return InvokeResponse{InvokeResponse::Ok{std::move(value)}}; },
                 std::move(*body)));
  return true;
}

}  // namespace pavo
