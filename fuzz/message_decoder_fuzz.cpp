// Decodes arbitrary posted messages. The first line of the input is the
// sender URL the web view would report, the rest the posted text. A decoded
// message must keep the sender as its origin; every outcome must render into
// the script that would answer it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "bridge/answer_scripts.h"
#include "bridge/message_decoder.h"
#include "bridge/page_json.h"
#include "support/url/url.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t end = input.find('\n');
  const std::string_view sender =
      end == std::string_view::npos ? "https://shell.localhost/" : input.substr(0, end);
  const std::string_view text = end == std::string_view::npos ? input : input.substr(end + 1);

  const pavo::Result<pavo::PostedMessage> decoded = pavo::DecodePostedMessage(text, sender);
  if (!decoded.ok()) {
    (void)pavo::ConsoleErrorScript(decoded.error());
    return 0;
  }
  const pavo::Result<pavo::Url> origin = pavo::Url::Parse(sender);
  if (!origin.ok() || origin->href() != decoded->request.origin.href()) std::abort();
  const auto& payload = std::get<nlohmann::json>(decoded->request.body);
  // Anything deeper would make the serialisation below recurse without bound.
  if (!pavo::JsonDepthWithin(payload)) std::abort();
  (void)pavo::ResultScript(decoded->request.callback, pavo::JsonTextOf(payload));
  return 0;
}
