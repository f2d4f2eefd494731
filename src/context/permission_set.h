// The permission set: which commands a page may invoke through the bridge.
// It holds the permission definitions (the vocabulary of allow/deny
// permissions and default groups of each command family, loaded from the
// compiled-in permissions.json) and the grants (allowed and denied command
// entries, scopes, the application-permissions flag). The compiled set grants
// nothing. Built once with the application context; the authorization step
// resolves access through it on every invocation, under its one lock.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "context/request_origin.h"
#include "support/glob.h"
#include "support/result.h"

namespace pavo {

// Decides whether a URL Pattern (as text) matches a request URL. Supplied by
// whoever builds the set; without one no remote grant matches anything.
using UrlPatternMatcher = std::function<bool(std::string_view pattern, std::string_view url)>;

// The origins a grant applies to: the local origin, or remote pages whose URL
// matches a URL Pattern.
class GrantContext {
 public:
  static GrantContext Local() { return GrantContext(true, std::string()); }
  static GrantContext Remote(std::string url_pattern) {
    return GrantContext(false, std::move(url_pattern));
  }

  bool is_local() const { return local_; }
  bool is_remote() const { return !local_; }
  // The URL Pattern text of a remote context; empty for the local one.
  const std::string& url_pattern() const { return url_pattern_; }

 private:
  GrantContext(bool local, std::string url_pattern)
      : local_(local), url_pattern_(std::move(url_pattern)) {}

  bool local_;
  std::string url_pattern_;
};

// One entry of the allowed or denied table.
struct CommandGrant {
  GrantContext context = GrantContext::Local();
  std::vector<GlobPattern> window_patterns;
  std::vector<GlobPattern> webview_patterns;
  std::optional<uint64_t> scope_id;

  // Compiles the label patterns; fails on the first malformed one.
  static Result<CommandGrant> Make(GrantContext context,
                                   std::initializer_list<std::string_view> window_patterns,
                                   std::initializer_list<std::string_view> webview_patterns,
                                   std::optional<uint64_t> scope_id = std::nullopt);
};

// A permission: allows or denies the commands it names.
struct PermissionRule {
  std::string identifier;
  std::vector<std::string> commands_allowed;
  std::vector<std::string> commands_denied;
  std::optional<std::string> description;
  std::optional<nlohmann::json> scope;
  std::optional<std::vector<std::string>> platforms;
  std::optional<uint64_t> version;
};

// A named list of permissions (or, in the umbrella family, of other
// families' groups in the form "<family key>:<identifier>").
struct PermissionGroup {
  std::string identifier;
  std::optional<std::string> description;
  std::vector<std::string> members;
};

// The definitions of one family, e.g. "core:window".
struct FamilyPermissions {
  std::optional<PermissionGroup> default_group;
  std::map<std::string, PermissionRule, std::less<>> permissions;
  std::map<std::string, PermissionGroup, std::less<>> named_groups;
  std::optional<nlohmann::json> global_scope_schema;
};

// The outcome of resolving one request: the matching allowed entries in table
// order (nothing when access is refused) and the application-permissions flag.
struct AccessDecision {
  std::optional<std::vector<CommandGrant>> grants;
  bool application_permissions = false;
};

class PermissionSet {
 public:
  using Definitions = std::map<std::string, FamilyPermissions, std::less<>>;
  using GrantTable = std::map<std::string, std::vector<CommandGrant>, std::less<>>;
  using Scopes = std::vector<nlohmann::json>;
  class Builder;

  // Parses the permission definitions file and derives each family's
  // permissions from its command list: "allow-<c>" and "deny-<c>" with every
  // underscore of the command <c> turned into a hyphen. Fails on malformed
  // data, a default member that is not a permission of its family, or an
  // umbrella member that names no existing group.
  static Result<Definitions> ParseDefinitions(std::string_view definitions_json);

  // The set as compiled into the application: the parsed definitions and no
  // grants at all.
  static Result<PermissionSet> LoadCompiled(std::string_view definitions_json,
                                            UrlPatternMatcher url_matcher = nullptr);

  PermissionSet(const PermissionSet&) = delete;
  PermissionSet& operator=(const PermissionSet&) = delete;
  // Moves the contents; each set keeps its own lock.
  PermissionSet(PermissionSet&& other);
  PermissionSet& operator=(PermissionSet&& other);

  // Denied entries whose context matches the origin refuse access outright.
  // Otherwise the grants are the allowed entries for the command key whose
  // context matches and whose web view patterns match the web view label or,
  // failing that, whose window patterns match the window label.
  AccessDecision ResolveAccess(std::string_view command_key, std::string_view window_label,
                               std::string_view webview_label, const RequestOrigin& origin) const;

  bool application_permissions() const;
  std::optional<Scopes> CommandScope(uint64_t scope_id) const;
  std::optional<Scopes> GlobalScope(std::string_view family_key) const;

  // Fixed at construction; read without the lock.
  const Definitions& definitions() const { return state_.definitions; }

 private:
  struct State {
    Definitions definitions;
    GrantTable allowed;
    GrantTable denied;
    std::map<uint64_t, Scopes> command_scopes;
    std::map<std::string, Scopes, std::less<>> global_scopes;
    bool application_permissions = false;
    UrlPatternMatcher url_matcher;
  };

  explicit PermissionSet(State state) : state_(std::move(state)) {}
  bool ContextMatches(const GrantContext& context, const RequestOrigin& origin) const;

  mutable std::mutex mutex_;
  State state_;
};

// Assembles a set with grants, for tests and for callers that build grants
// from data of their own.
class PermissionSet::Builder {
 public:
  Builder& SetDefinitions(Definitions definitions);
  Builder& SetUrlPatternMatcher(UrlPatternMatcher url_matcher);
  // Entries keep the order in which they are added.
  Builder& Allow(std::string command_key, CommandGrant grant);
  Builder& Deny(std::string command_key, CommandGrant grant);
  Builder& SetApplicationPermissions(bool enabled);
  Builder& AddCommandScope(uint64_t scope_id, nlohmann::json value);
  Builder& AddGlobalScope(std::string family_key, nlohmann::json value);

  // Hands over everything added so far; the builder is empty afterwards.
  PermissionSet Build();

 private:
  State state_;
};

}  // namespace pavo
