// Feeds arbitrary bytes to the MIME type parser and the content sniffer.
// A parsed type must survive a round trip through its serialisation, since
// serialised types are parsed again by whoever receives them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "support/mime/mime_sniffer.h"
#include "support/mime/mime_type.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  if (const auto sniffed = pavo::SniffMimeType(bytes)) {
    if (!pavo::MimeType::Parse(*sniffed)) std::abort();
  }

  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto mime = pavo::MimeType::Parse(text);
  if (!mime) return 0;
  const std::string serialized = mime->Serialize();
  const auto again = pavo::MimeType::Parse(serialized);
  if (!again || !(*again == *mime) || again->Serialize() != serialized) std::abort();
  return 0;
}
