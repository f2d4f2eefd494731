// Parses arbitrary bytes as a URL, alone and against a fixed base, and checks
// that the serialisation of every parsed URL parses back to itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "support/url/url.h"

namespace {

void CheckFixedPoint(const pavo::Url& url) {
  const pavo::Result<pavo::Url> again = pavo::Url::Parse(url.href());
  if (!again.ok() || again->href() != url.href() || again->host_kind() != url.host_kind() ||
      again->port() != url.port() || again->pathname() != url.pathname()) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const pavo::Url kBase = pavo::Url::Parse("http://shell.localhost/").value();
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  if (const pavo::Result<pavo::Url> url = pavo::Url::Parse(input); url.ok()) {
    CheckFixedPoint(*url);
    (void)url->origin();
  }
  if (const pavo::Result<pavo::Url> url = pavo::Url::Parse(input, &kBase); url.ok()) {
    CheckFixedPoint(*url);
  }
  return 0;
}
