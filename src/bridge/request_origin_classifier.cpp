#include "bridge/request_origin_classifier.h"

#include <algorithm>

#include "bridge/webview_protocols.h"

namespace pavo {
namespace {

// Hosts of special URLs are domains; those of the platform's own scheme are opaque.
bool HostIsName(const Url& url, std::string_view name) {
  return (url.host_kind() == HostKind::kDomain || url.host_kind() == HostKind::kOpaque) &&
         url.host() == name;
}

constexpr std::string_view kLocalhost = "localhost";

}  // namespace

LocalOriginShape LocalOriginShape::For(ProtocolAddressing addressing) {
  const std::string local_protocol(kLocalAssetProtocol);
  switch (addressing) {
    case ProtocolAddressing::kSubdomainOfLocalhost: break;
    case ProtocolAddressing::kSchemeWithLocalhost:
      return {{local_protocol}, std::string(kLocalhost), addressing};
  }
  return {{"http", "https"},
          local_protocol + "." + std::string(kLocalhost),
          ProtocolAddressing::kSubdomainOfLocalhost};
}

RequestOriginClassifier::RequestOriginClassifier(const PlatformFacts& platform,
                                                 std::vector<std::string> custom_protocols,
                                                 std::optional<Url> base_url)
    : shape_(LocalOriginShape::For(platform.addressing)),
      custom_protocols_(std::move(custom_protocols)),
      base_url_(std::move(base_url)) {}

RequestOrigin RequestOriginClassifier::Classify(const Url& url) const {
  return IsLocal(url) ? RequestOrigin::Local() : RequestOrigin::Remote(url.href());
}

bool RequestOriginClassifier::IsLocal(const Url& url) const {
  const auto& schemes = shape_.schemes;
  const bool local_scheme =
      std::find(schemes.begin(), schemes.end(), url.scheme()) != schemes.end();
  // The local origin on the request's own scheme when it can have it.
  const std::string_view scheme = local_scheme ? url.scheme() : std::string_view(schemes.front());

  if (url.scheme() == scheme && HostIsName(url, shape_.host)) return true;

  if (base_url_) {
    if (url.scheme() == base_url_->scheme() && url.host() == base_url_->host() &&
        url.port() == base_url_->port()) {
      return true;
    }
  } else if (url.scheme() == scheme && url.host() == shape_.host && !url.port()) {
    return true;
  }

  for (const std::string& name : custom_protocols_) {
    switch (shape_.protocols) {
      case ProtocolAddressing::kSubdomainOfLocalhost:
        if (url.scheme() == scheme && url.host_kind() == HostKind::kDomain &&
            url.host() == name + "." + std::string(kLocalhost)) {
          return true;
        }
        break;
      case ProtocolAddressing::kSchemeWithLocalhost:
        if (url.scheme() == name && HostIsName(url, kLocalhost)) return true;
        break;
    }
  }
  return false;
}

}  // namespace pavo
