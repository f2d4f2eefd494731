#include "context/permission_set.h"

#include <algorithm>
#include <set>
#include <utility>

#include "support/text/ascii.h"

namespace pavo {
namespace {

using Json = nlohmann::json;

constexpr std::string_view kDefaultGroup = "default";

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// The definitions file is hand-edited, so a misspelt or missing field must
// fail the build's tests rather than be skipped.
Result<void> RequireExactFields(const Json& object, std::initializer_list<std::string_view> fields,
                                std::string_view where) {
  if (!object.is_object()) return Fail(std::string(where) + " is not an object");
  for (std::string_view field : fields) {
    if (!object.contains(field)) {
      return Fail(std::string(where) + " lacks the field " + Quoted(field));
    }
  }
  for (const auto& item : object.items()) {
    if (std::find(fields.begin(), fields.end(), item.key()) == fields.end()) {
      return Fail(std::string(where) + " has an unknown field " + Quoted(item.key()));
    }
  }
  return {};
}

Result<std::vector<std::string>> ReadUniqueStrings(const Json& object, std::string_view field,
                                                   const std::string& where) {
  const Json& list = object.at(std::string(field));
  const std::string list_where = where + " " + std::string(field);
  if (!list.is_array()) return Fail(list_where + " is not a list");
  std::vector<std::string> values;
  std::set<std::string, std::less<>> seen;
  for (const Json& item : list) {
    if (!item.is_string()) return Fail(list_where + " holds a non-text entry");
    std::string value = item.get<std::string>();
    if (!seen.insert(value).second) return Fail(list_where + " repeats " + Quoted(value));
    values.push_back(std::move(value));
  }
  return values;
}

bool IsCommandName(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return IsAsciiLower(c) || IsAsciiDigit(c) || c == '_';
  });
}

std::string PermissionSuffix(std::string_view command) {
  std::string suffix(command);
  std::replace(suffix.begin(), suffix.end(), '_', '-');
  return suffix;
}

Result<FamilyPermissions> ParseFamily(const Json& family, const std::string& where) {
  PAVO_RETURN_IF_ERROR(RequireExactFields(family, {"key", "commands", "default"}, where));
  PAVO_ASSIGN_OR_RETURN(const auto commands, ReadUniqueStrings(family, "commands", where));
  PAVO_ASSIGN_OR_RETURN(auto members, ReadUniqueStrings(family, "default", where));

  FamilyPermissions permissions;
  for (const std::string& command : commands) {
    if (!IsCommandName(command)) return Fail(where + ": bad command name " + Quoted(command));
    const std::string suffix = PermissionSuffix(command);
    PermissionRule allow{.identifier = "allow-" + suffix, .commands_allowed = {command}};
    PermissionRule deny{.identifier = "deny-" + suffix, .commands_denied = {command}};
    permissions.permissions.emplace(allow.identifier, std::move(allow));
    permissions.permissions.emplace(deny.identifier, std::move(deny));
  }
  for (const std::string& member : members) {
    if (!permissions.permissions.contains(member)) {
      return Fail(where + ": default member " + Quoted(member) +
                  " is not a permission of the family");
    }
  }
  permissions.default_group = PermissionGroup{
      .identifier = std::string(kDefaultGroup), .description = "", .members = std::move(members)};
  return permissions;
}

// An umbrella member is "<family key>:<group identifier>".
bool NamesGroup(const PermissionSet::Definitions& families, std::string_view member) {
  const size_t colon = member.rfind(':');
  if (colon == std::string_view::npos) return false;
  const auto family = families.find(member.substr(0, colon));
  if (family == families.end()) return false;
  const std::string_view group = member.substr(colon + 1);
  if (group == kDefaultGroup) return family->second.default_group.has_value();
  return family->second.named_groups.contains(group);
}

}  // namespace

Result<CommandGrant> CommandGrant::Make(GrantContext context,
                                        std::initializer_list<std::string_view> window_patterns,
                                        std::initializer_list<std::string_view> webview_patterns,
                                        std::optional<uint64_t> scope_id) {
  CommandGrant grant{.context = std::move(context), .scope_id = scope_id};
  for (std::string_view text : window_patterns) {
    PAVO_ASSIGN_OR_RETURN(GlobPattern pattern, GlobPattern::Compile(text));
    grant.window_patterns.push_back(std::move(pattern));
  }
  for (std::string_view text : webview_patterns) {
    PAVO_ASSIGN_OR_RETURN(GlobPattern pattern, GlobPattern::Compile(text));
    grant.webview_patterns.push_back(std::move(pattern));
  }
  return grant;
}

Result<PermissionSet::Definitions> PermissionSet::ParseDefinitions(
    std::string_view definitions_json) {
  const Json root = Json::parse(definitions_json, nullptr, /*allow_exceptions=*/false);
  if (root.is_discarded()) return Fail("permission definitions are not valid JSON");
  PAVO_RETURN_IF_ERROR(
      RequireExactFields(root, {"umbrella", "families"}, "permission definitions"));

  Definitions definitions;
  const Json& families = root.at("families");
  if (!families.is_array()) return Fail("permission definitions: families is not a list");
  for (const Json& family : families) {
    if (!family.is_object() || !family.contains("key") || !family.at("key").is_string()) {
      return Fail("permission definitions: a family has no key");
    }
    const std::string key = family.at("key").get<std::string>();
    const std::string where = "permission family " + Quoted(key);
    PAVO_ASSIGN_OR_RETURN(FamilyPermissions parsed, ParseFamily(family, where));
    if (!definitions.emplace(key, std::move(parsed)).second) return Fail(where + " is repeated");
  }

  const Json& umbrella = root.at("umbrella");
  const std::string where = "permission umbrella";
  PAVO_RETURN_IF_ERROR(RequireExactFields(umbrella, {"key", "default"}, where));
  if (!umbrella.at("key").is_string()) return Fail(where + " key is not text");
  const std::string umbrella_key = umbrella.at("key").get<std::string>();
  PAVO_ASSIGN_OR_RETURN(auto members, ReadUniqueStrings(umbrella, "default", where));
  for (const std::string& member : members) {
    if (!NamesGroup(definitions, member)) {
      return Fail(where + ": member " + Quoted(member) + " names no group of a family");
    }
  }
  FamilyPermissions umbrella_family;
  umbrella_family.default_group = PermissionGroup{
      .identifier = std::string(kDefaultGroup), .description = "", .members = std::move(members)};
  if (!definitions.emplace(umbrella_key, std::move(umbrella_family)).second) {
    return Fail(where + " key " + Quoted(umbrella_key) + " is also a family key");
  }
  return definitions;
}

Result<PermissionSet> PermissionSet::LoadCompiled(std::string_view definitions_json,
                                                  UrlPatternMatcher url_matcher) {
  return ParseDefinitions(definitions_json).transform([&](Definitions definitions) {
    return Builder()
        .SetDefinitions(std::move(definitions))
        .SetUrlPatternMatcher(std::move(url_matcher))
        .Build();
  });
}

PermissionSet::PermissionSet(PermissionSet&& other) {
  std::lock_guard lock(other.mutex_);
  state_ = std::move(other.state_);
}

PermissionSet& PermissionSet::operator=(PermissionSet&& other) {
  if (this != &other) {
    std::scoped_lock lock(mutex_, other.mutex_);
    state_ = std::move(other.state_);
  }
  return *this;
}

bool PermissionSet::ContextMatches(const GrantContext& context, const RequestOrigin& origin) const {
  if (context.is_local() || origin.is_local()) return context.is_local() && origin.is_local();
  return state_.url_matcher && state_.url_matcher(context.url_pattern(), origin.url());
}

AccessDecision PermissionSet::ResolveAccess(std::string_view command_key,
                                            std::string_view window_label,
                                            std::string_view webview_label,
                                            const RequestOrigin& origin) const {
  std::lock_guard lock(mutex_);
  AccessDecision decision{.application_permissions = state_.application_permissions};

  if (const auto denied = state_.denied.find(command_key); denied != state_.denied.end()) {
    for (const CommandGrant& entry : denied->second) {
      if (ContextMatches(entry.context, origin)) return decision;
    }
  }

  const auto allowed = state_.allowed.find(command_key);
  if (allowed == state_.allowed.end()) return decision;
  auto matches = [](const std::vector<GlobPattern>& patterns, std::string_view label) {
    return std::any_of(patterns.begin(), patterns.end(),
                       [label](const GlobPattern& pattern) { return pattern.Matches(label); });
  };
  std::vector<CommandGrant> grants;
  for (const CommandGrant& entry : allowed->second) {
    if (!ContextMatches(entry.context, origin)) continue;
    if (matches(entry.webview_patterns, webview_label) ||
        matches(entry.window_patterns, window_label)) {
      grants.push_back(entry);
    }
  }
  if (!grants.empty()) decision.grants = std::move(grants);
  return decision;
}

bool PermissionSet::application_permissions() const {
  std::lock_guard lock(mutex_);
  return state_.application_permissions;
}

std::optional<PermissionSet::Scopes> PermissionSet::CommandScope(uint64_t scope_id) const {
  std::lock_guard lock(mutex_);
  const auto found = state_.command_scopes.find(scope_id);
  if (found == state_.command_scopes.end()) return std::nullopt;
  return found->second;
}

std::optional<PermissionSet::Scopes> PermissionSet::GlobalScope(std::string_view family_key) const {
  std::lock_guard lock(mutex_);
  const auto found = state_.global_scopes.find(family_key);
  if (found == state_.global_scopes.end()) return std::nullopt;
  return found->second;
}

PermissionSet::Builder& PermissionSet::Builder::SetDefinitions(Definitions definitions) {
  state_.definitions = std::move(definitions);
  return *this;
}

PermissionSet::Builder& PermissionSet::Builder::SetUrlPatternMatcher(
    UrlPatternMatcher url_matcher) {
  state_.url_matcher = std::move(url_matcher);
  return *this;
}

PermissionSet::Builder& PermissionSet::Builder::Allow(std::string command_key, CommandGrant grant) {
  state_.allowed[std::move(command_key)].push_back(std::move(grant));
  return *this;
}

PermissionSet::Builder& PermissionSet::Builder::Deny(std::string command_key, CommandGrant grant) {
  state_.denied[std::move(command_key)].push_back(std::move(grant));
  return *this;
}

PermissionSet::Builder& PermissionSet::Builder::SetApplicationPermissions(bool enabled) {
  state_.application_permissions = enabled;
  return *this;
}

PermissionSet::Builder& PermissionSet::Builder::AddCommandScope(uint64_t scope_id,
                                                                nlohmann::json value) {
  state_.command_scopes[scope_id].push_back(std::move(value));
  return *this;
}

PermissionSet::Builder& PermissionSet::Builder::AddGlobalScope(std::string family_key,
                                                               nlohmann::json value) {
  state_.global_scopes[std::move(family_key)].push_back(std::move(value));
  return *this;
}

PermissionSet PermissionSet::Builder::Build() {
  return PermissionSet(std::exchange(state_, State()));
}

}  // namespace pavo
