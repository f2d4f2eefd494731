#include "bridge/authorizer.h"

#include <set>

#include "bridge/answer_scripts.h"
#include "bridge/channel_family.h"

namespace pavo {
namespace {

void Refuse(Responder& responder, std::string message) {
  responder.Respond(InvokeResponse::Error(std::move(message)));
}

// The scopes of the matching grants and of the family; read after access
// was resolved, each under the set's lock again.
CommandScopes ScopesFor(const PermissionSet& permissions,
                        const std::optional<std::vector<CommandGrant>>& grants,
                        const std::optional<FamilyCommand>& family_command) {
  CommandScopes scopes;
  if (!grants) return scopes;
  std::set<std::uint64_t> seen;  // grants may share a scope
  for (const CommandGrant& grant : *grants) {
    if (!grant.scope_id || !seen.insert(*grant.scope_id).second) continue;
    if (auto values = permissions.CommandScope(*grant.scope_id)) {
      scopes.command.insert(scopes.command.end(), values->begin(), values->end());
    }
  }
  if (family_command) {
    if (auto values =
            permissions.GlobalScope("core:" + std::string(family_command->dispatch_name))) {
      scopes.global = std::move(*values);
    }
  }
  return scopes;
}

}  // namespace

bool HandleNoAppCommand(Invocation& /*invocation*/) { return false; }

std::optional<FamilyCommand> SplitFamilyCommand(std::string_view text) {
  if (!text.starts_with(kFamilyCommandPrefix)) return std::nullopt;
  text.remove_prefix(kFamilyCommandPrefix.size());
  FamilyCommand split;
  auto bar = text.find('|');
  split.dispatch_name = text.substr(0, bar);
  if (bar != std::string_view::npos) {
    std::string_view rest = text.substr(bar + 1);
    split.command = rest.substr(0, rest.find('|'));
  }
  return split;
}

Authorizer::Authorizer(InvokeKey key, std::shared_ptr<PermissionSet> permissions,
                       std::shared_ptr<FamilyRegistry> families, RequestOriginClassifier classifier,
                       AppCommandHandler app_commands)
    : key_(std::move(key)),
      permissions_(std::move(permissions)),
      families_(std::move(families)),
      classifier_(std::move(classifier)),
      app_commands_(std::move(app_commands)),
      mismatch_log_(std::make_shared<KeyMismatchLog>()) {}

void Authorizer::Handle(InvokeRequest request, Responder responder,
                        std::shared_ptr<WebviewHandle> webview) const {
  const RequestOrigin origin = classifier_.Classify(request.origin);

  if (!key_.Matches(request.invoke_key)) {
    mismatch_log_->Report(request.invoke_key);
    return;
  }

  AccessDecision access = permissions_->ResolveAccess(request.command, webview->window_label(),
                                                      webview->label(), origin);

  const std::optional<FamilyCommand> family_command = SplitFamilyCommand(request.command);
  const bool gated = family_command || origin.is_remote() || access.application_permissions;
  if (gated && !access.grants && request.command != kFetchChannelDataCommand) {
    Refuse(responder, "Command " + request.command + " not allowed by ACL");
    return;
  }

  CommandScopes scopes = ScopesFor(*permissions_, access.grants, family_command);
  Invocation invocation{std::move(webview),
                        family_command ? std::string(family_command->command) : request.command,
                        std::move(request.body),
                        std::move(request.headers),
                        request.callback,
                        request.error,
                        std::move(responder),
                        std::move(access.grants),
                        std::move(scopes),
                        request.origin.origin()};

  if (family_command) {
    switch (families_->Dispatch(family_command->dispatch_name, invocation)) {
      case FamilyRegistry::DispatchOutcome::kNoSuchFamily:
        Refuse(invocation.responder,
               "plugin " + std::string(family_command->dispatch_name) + " not found");
        break;
      case FamilyRegistry::DispatchOutcome::kNotHandled:
        Refuse(invocation.responder,
               "Command " + std::string(family_command->command) + " not found");
        break;
      case FamilyRegistry::DispatchOutcome::kHandled: break;
    }
    return;
  }

  if (!app_commands_(invocation)) {
    Refuse(invocation.responder, "Command " + invocation.command + " not found");
  }
}

}  // namespace pavo
