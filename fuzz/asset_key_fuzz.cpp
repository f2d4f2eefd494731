// Turns arbitrary text into an asset key, and answers arbitrary URL text as
// a local asset request: with the compiled table every answer must be the
// placeholder page, and with an empty table the not-found error answer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "bridge/asset_key.h"
#include "bridge/local_asset_handler.h"
#include "support/url/percent_encoding.h"

namespace {

using pavo::AppContext;

void Check(bool condition) {
  if (!condition) std::abort();
}

struct Handlers {
  pavo::TaskRunner tasks{1};
  std::shared_ptr<const AppContext> compiled =
      pavo::BuildAppContext("https://app.example/").value();
  std::shared_ptr<const AppContext> empty;
  std::vector<std::uint8_t> placeholder;
  std::unique_ptr<pavo::LocalAssetHandler> serving;
  std::unique_ptr<pavo::LocalAssetHandler> missing;

  Handlers() {
    AppContext without_assets = *compiled;
    without_assets.assets = pavo::AssetTable({}, {}, {});
    empty = std::make_shared<const AppContext>(std::move(without_assets));
    placeholder = compiled->assets.Get("/index.html").value();
    const auto origin =
        pavo::WebviewOrigin::FromStartUrl(pavo::Url::Parse("https://app.example/").value(), "http");
    serving = std::make_unique<pavo::LocalAssetHandler>(origin, compiled, tasks);
    missing = std::make_unique<pavo::LocalAssetHandler>(origin, empty, tasks);
  }
};

bool IsHeaderText(std::string_view value) {
  for (char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && byte != '\t') || byte == 0x7f) return false;
  }
  return true;
}

void CheckKey(std::string_view path) {
  const std::string key = pavo::AssetKeyFromPath(path);
  Check(!key.empty());
  // Keys with a Windows prefix may end in the prefix's own separator
  // ("\\\\.\\") and need not read back as themselves ("C:\\" gives "C:",
  // which then reads as drive-relative); plain rooted keys must do both.
  const bool prefixed = key.size() > 1 && (key[1] == '/' || key[1] == '\\');
  if (key.starts_with('/') && !prefixed) {
    Check(key == "/" || !key.ends_with('/'));
    Check(key.find("//") == std::string::npos);
    Check(pavo::AssetKeyFromPath(key) == key);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Handlers handlers;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  CheckKey(input);

  pavo::HttpRequest request;
  // Mostly local URLs, so that the path rules get exercised.
  request.url = (size > 0 && data[0] % 4 == 0) ? std::string(input)
                                               : "shell://localhost/" + std::string(input);

  const pavo::HttpResponse served = handlers.serving->Answer(request);
  Check(served.status == 200);
  Check(served.body == handlers.placeholder);
  Check(served.headers.entries().size() == 2);
  for (const auto& [name, value] : served.headers.entries()) Check(IsHeaderText(value));

  const pavo::HttpResponse refused = handlers.missing->Answer(request);
  Check(refused.status == 500);
  const std::string message(refused.body.begin(), refused.body.end());
  Check(message.starts_with("asset not found: "));
  Check(pavo::IsValidUtf8(message));
  return 0;
}
