#include "bridge/page_channel.h"

#include <string>

#include "bridge/answer_scripts.h"
#include "support/decimal.h"

namespace pavo {

Result<std::uint32_t> PageChannel::ParseId(std::string_view text) {
  if (!text.starts_with(kPageChannelPrefix)) return Fail("invalid channel string");
  auto id = ParseUint32(text.substr(kPageChannelPrefix.size()));
  if (!id) return Fail("invalid channel ID");
  return *id;
}

Result<PageChannel> PageChannel::Parse(std::string_view text,
                                       std::shared_ptr<WebviewHandle> webview,
                                       std::shared_ptr<ChannelDataQueue> queue) {
  return ParseId(text).transform(
      [&](std::uint32_t id) { return PageChannel(id, std::move(webview), std::move(queue)); });
}

void PageChannel::Send(ChannelBody body) {
  std::string suffix = ", index: " + std::to_string(NextIndex()) + " }";
  webview_->EvaluateScript(
      ChannelDeliveryScript(*queue_, id_, std::move(body), "{ message: ", suffix, webview_));
}

void PageChannel::Close() {
  webview_->EvaluateScript(
      RunCallbackScript(id_, "{ end: true, index: " + std::to_string(NextIndex()) + " }"));
}

}  // namespace pavo
