// Authorization and dispatch of one decoded invocation: classifies the
// sender, checks the invoke key, resolves access in the permission set,
// refuses what is not allowed and hands the rest to a command family or to
// the application's command handler. Called by both transport paths.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "bridge/family_registry.h"
#include "bridge/invoke_key.h"
#include "bridge/invoke_request.h"
#include "bridge/key_mismatch_log.h"
#include "bridge/request_origin_classifier.h"
#include "bridge/responder.h"
#include "bridge/webview_handle.h"
#include "context/permission_set.h"

namespace pavo {

inline constexpr std::string_view kFamilyCommandPrefix = "plugin:";

// Handles commands without the "plugin:" prefix; returns false, leaving the
// answer to the caller, for a command it does not know.
using AppCommandHandler = std::function<bool(Invocation&)>;

// This application defines no commands of its own.
bool HandleNoAppCommand(Invocation& invocation);

// "plugin:<dispatch name>|<command>[|ignored...]" split into its two names.
struct FamilyCommand {
  std::string_view dispatch_name;
  std::string_view command;
};
// Nothing for a text that does not begin with "plugin:" (case-sensitive).
std::optional<FamilyCommand> SplitFamilyCommand(std::string_view text);

class Authorizer {
 public:
  Authorizer(InvokeKey key, std::shared_ptr<PermissionSet> permissions,
             std::shared_ptr<FamilyRegistry> families, RequestOriginClassifier classifier,
             AppCommandHandler app_commands = HandleNoAppCommand);

  // Answers through `responder` at most once: a refusal now, or whatever the
  // family does with it. A wrong key gets no answer at all, only a line on
  // the standard error stream (rate-limited: see KeyMismatchLog).
  void Handle(InvokeRequest request, Responder responder,
              std::shared_ptr<WebviewHandle> webview) const;

 private:
  InvokeKey key_;
  std::shared_ptr<PermissionSet> permissions_;
  std::shared_ptr<FamilyRegistry> families_;
  RequestOriginClassifier classifier_;
  AppCommandHandler app_commands_;
  // Shared by copies, so that copies count one burst together.
  std::shared_ptr<KeyMismatchLog> mismatch_log_;
};

}  // namespace pavo
