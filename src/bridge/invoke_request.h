// One decoded invocation, as either transport path hands it to authorization:
// from an invoke-endpoint POST or from a message posted by the page.
#pragma once

#include <cstdint>
#include <string>

#include "bridge/invocation.h"
#include "support/http.h"
#include "support/url/url.h"

namespace pavo {

struct InvokeRequest {
  // The command text as the page sent it, e.g. "plugin:window|set_title".
  std::string command;
  std::uint32_t callback = 0;
  std::uint32_t error = 0;
  // The sending page: the "Origin" header of a POST, or the URL of the
  // document that posted a message as the web view reports it.
  Url origin;
  InvokeBody body;
  HttpHeaders headers;
  // The key the page presented; checked before anything else is trusted.
  std::string invoke_key;
};

}  // namespace pavo
