// One invocation as a command family receives it after authorization.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "bridge/responder.h"
#include "bridge/webview_handle.h"
#include "context/permission_set.h"
#include "support/http.h"

namespace pavo {

// A request body: raw bytes, or a JSON value.
using InvokeBody = std::variant<nlohmann::json, std::vector<std::uint8_t>>;

// The scope values that apply to an allowed command: those its matching
// grants name by scope id, in grant order, and the global scope of its
// family. Empty when the permission set has none.
struct CommandScopes {
  std::vector<nlohmann::json> command;
  std::vector<nlohmann::json> global;
};

struct Invocation {
  std::shared_ptr<WebviewHandle> webview;
  // The bare command name for a family command; the full text otherwise.
  std::string command;
  InvokeBody payload;
  HttpHeaders headers;
  std::uint32_t callback = 0;
  std::uint32_t error = 0;
  Responder responder;
  // The allowed grants that matched, or nothing when access was refused
  // (the channel-data fetch passes the gate without any).
  std::optional<std::vector<CommandGrant>> grants;
  CommandScopes scopes;
  // The sending document's origin, serialised ("null" when opaque).
  std::string origin;
};

}  // namespace pavo
