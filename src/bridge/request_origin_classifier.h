// Decides whether an invocation comes from the application's own local
// origin or from a remote page. How the local origin is addressed differs by
// platform; the difference is data here, chosen from the PlatformFacts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "context/platform_facts.h"
#include "context/request_origin.h"
#include "support/url/url.h"

namespace pavo {

// What the local origin looks like on one platform.
struct LocalOriginShape {
  // Schemes the local origin can have. A request with one of them is
  // compared with the local origin on that scheme, any other request with
  // the first one.
  std::vector<std::string> schemes;
  // Host of the local origin ("shell.localhost" or "localhost").
  std::string host;
  // Where a custom protocol's name appears: as a subdomain of "localhost"
  // under a local scheme, or as the scheme with host "localhost".
  ProtocolAddressing protocols = ProtocolAddressing::kSubdomainOfLocalhost;

  static LocalOriginShape For(ProtocolAddressing addressing);
};

class RequestOriginClassifier {
 public:
  // `custom_protocols` are the names of protocols the application registers
  // itself; `base_url` is the configured front end when it is a URL.
  explicit RequestOriginClassifier(const PlatformFacts& platform,
                                   std::vector<std::string> custom_protocols = {},
                                   std::optional<Url> base_url = std::nullopt);

  RequestOrigin Classify(const Url& url) const;

 private:
  bool IsLocal(const Url& url) const;

  LocalOriginShape shape_;
  std::vector<std::string> custom_protocols_;
  std::optional<Url> base_url_;
};

}  // namespace pavo
