// Decodes arbitrary invoke-endpoint POSTs. The input is read as
//   <url> "\n" (<header name> ":" <value> "\n")* "\n" <body>
// so the fuzzer controls the command path, every header and the body. A
// decoded request must carry valid UTF-8 as its command and, for JSON bodies,
// a value within the nesting limit that serialises; a failure must carry a
// message.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "bridge/answer_scripts.h"
#include "bridge/page_json.h"
#include "bridge/post_decoder.h"
#include "support/url/percent_encoding.h"

namespace {

std::string_view TakeLine(std::string_view& input) {
  const size_t end = input.find('\n');
  std::string_view line = input.substr(0, end);
  input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
  return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  pavo::HttpRequest request;
  request.method = "POST";
  request.url = std::string(TakeLine(input));
  while (!input.empty()) {
    std::string_view line = TakeLine(input);
    if (line.empty()) break;
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) {
      request.headers.Append(line, "");
    } else {
      request.headers.Append(line.substr(0, colon), line.substr(colon + 1));
    }
  }
  request.body.assign(input.begin(), input.end());

  const pavo::Result<pavo::InvokeRequest> decoded = pavo::DecodeInvokePost(request);
  if (!decoded.ok()) {
    if (decoded.error().empty()) std::abort();
    return 0;
  }
  if (!pavo::IsValidUtf8(decoded->command)) std::abort();
  if (const auto* json = std::get_if<nlohmann::json>(&decoded->body)) {
    if (!pavo::JsonDepthWithin(*json)) std::abort();
    (void)pavo::ResultScript(decoded->callback, pavo::JsonTextOf(*json));
  } else if (std::get<std::vector<std::uint8_t>>(decoded->body) != request.body) {
    std::abort();
  }
  return 0;
}
