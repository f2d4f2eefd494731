#include "bridge/local_asset_handler.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bridge/asset_key.h"
#include "bridge/content_security_policy.h"
#include "bridge/content_type.h"
#include "bridge/custom_headers.h"
#include "support/url/percent_encoding.h"

namespace pavo {
namespace {

constexpr std::string_view kLocalPrefix = "shell://localhost";

struct Lookup {
  std::string key;
  std::vector<std::uint8_t> bytes;
};

HttpResponse ErrorAnswer(const WebviewOrigin& origin, std::string_view message) {
  HttpResponse response = HttpResponse::Text(500, "text/plain", message);
  response.headers.Append("Access-Control-Allow-Origin", origin.text());
  return response;
}

// The decoded path the asset is looked up by, without its leading "/".
std::string RequestPath(std::string_view url) {
  url = url.substr(0, url.find_first_of("?#"));
  std::string_view raw = url.starts_with(kLocalPrefix) ? url.substr(kLocalPrefix.size()) : "";
  if (raw.ends_with('/')) raw.remove_suffix(1);
  std::string path = PercentDecodeToUtf8(raw);
  if (path.empty()) return "index.html";
  if (path.front() == '/') path.erase(0, 1);
  return path;
}

// The exact path, then as a page, then as a folder, then the root page: so
// that client-side routes all land on the application.
std::optional<Lookup> FindAsset(const AssetTable& assets, const std::string& path) {
  const std::string candidates[] = {path, path + ".html", path + "/index.html", "index.html"};
  for (const std::string& candidate : candidates) {
    std::string key = AssetKeyFromPath(candidate);
    if (auto bytes = assets.Get(key)) return Lookup{std::move(key), std::move(*bytes)};
  }
  return std::nullopt;
}

// Header values must be text a browser accepts: no control byte but tab.
bool IsValidHeaderValue(std::string_view value) {
  for (char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && byte != '\t') || byte == 0x7f) return false;
  }
  return true;
}

HttpResponse AnswerUrl(const WebviewOrigin& origin, const AppContext& context,
                       std::string_view url) {
  const SecuritySettings& security = context.config.security;
  const std::string path = RequestPath(url);
  std::optional<Lookup> found = FindAsset(context.assets, path);
  if (!found) return ErrorAnswer(origin, "asset not found: " + path);

  HttpResponse response;
  response.status = 200;
  for (auto& [name, value] : CustomHeaderEntries(security.custom_headers)) {
    response.headers.Append(name, value);
  }
  response.headers.Append("Access-Control-Allow-Origin", origin.text());

  std::optional<std::string> policy;
  const std::string_view raw(reinterpret_cast<const char*>(found->bytes.data()),
                             found->bytes.size());
  if (!found->key.ends_with(".html") || (!security.content_security_policy && IsValidUtf8(raw))) {
    // Sent byte for byte: not a page, or a page that needs no rewriting.
    response.body = std::move(found->bytes);
  } else {
    std::string html = ReplaceInvalidUtf8(raw);
    if (security.content_security_policy) {
      const std::vector<CspHash> hashes = context.assets.Hashes(found->key);
      policy = BuildContentSecurityPolicy(*security.content_security_policy,
                                          security.keep_csp_unmodified, hashes, html);
    }
    response.body.assign(html.begin(), html.end());
  }

  // The requested path, not the key that answered: "/logo.svg" falling back
  // to the root page is still labelled as SVG.
  response.headers.Append("Content-Type", DecideContentType(path, response.body));
  if (policy) response.headers.Append("Content-Security-Policy", *policy);

  for (const auto& [name, value] : response.headers.entries()) {
    if (!IsValidHeaderValue(value)) {
      return ErrorAnswer(origin, "invalid value for header " + name);
    }
  }
  return response;
}

}  // namespace

LocalAssetHandler::LocalAssetHandler(WebviewOrigin origin,
                                     std::shared_ptr<const AppContext> context, TaskRunner& tasks)
    : origin_(std::move(origin)), context_(std::move(context)), tasks_(tasks) {}

void LocalAssetHandler::Handle(HttpRequest request,
                               std::function<void(HttpResponse)> respond) const {
  // The task holds its own references, so a web view closing while its
  // requests are queued leaves nothing dangling.
  tasks_.Post([origin = origin_, context = context_, url = std::move(request.url),
               respond = std::move(respond)] { respond(AnswerUrl(origin, *context, url)); });
}

HttpResponse LocalAssetHandler::Answer(const HttpRequest& request) const {
  return AnswerUrl(origin_, *context_, request.url);
}

}  // namespace pavo
