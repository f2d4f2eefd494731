/*
 * Tests the permission set in two parts. The first loads the project's real permissions.json and
 * checks its families, allow and deny pairs and default groups, and that loading them grants
 * nothing by itself. The second builds small sets with the builder and checks how a command,
 * window label, webview label and origin resolve to grants, with matching denies taking
 * precedence. Numeric tags in the scope id show which grants came back and in what order.
 * Malformed definitions and label patterns must be refused with an error, not partly accepted.
 */
#include "context/permission_set.h"
#include "source_tree.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace pavo {
namespace {

// Reads the definitions from the source tree at run time, so an edit to the JSON file is tested
// directly. Binary mode keeps the bytes as they are on each platform.
std::string ReadDefinitionsFile() {
  std::ifstream file(SourceTreePath("src/context/permissions.json"), std::ios::binary);
  EXPECT_TRUE(file) << "cannot open permissions.json";
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Reports a load error as a test failure and then returns an empty set, because a fatal assertion
// cannot be used in a function that returns a value. Tests that go on with the empty set fail
// again at their own checks.
PermissionSet LoadCompiledSet() {
  auto set = PermissionSet::LoadCompiled(ReadDefinitionsFile());
  if (!set.ok()) {
    ADD_FAILURE() << set.error();
    return PermissionSet::Builder().Build();
  }
  return std::move(set).value();
}

// Turns a command name into the form used in permission ids: set_title becomes set-title.
std::string Hyphenated(std::string text) {
  for (char& c : text) {
    if (c == '_') c = '-';
  }
  return text;
}

// The command a rule names, whichever list it is in.
std::vector<std::string> RuleCommands(const PermissionRule& rule) {
  // Joins both lists, allowed first, so callers can check a rule without knowing which kind it is.
  // A result of size one therefore also proves that the other list is empty.
  std::vector<std::string> commands = rule.commands_allowed;
  commands.insert(commands.end(), rule.commands_denied.begin(), rule.commands_denied.end());
  return commands;
}

// Expected size of one family: its distinct commands and the members of its default group.
struct FamilyCounts {
  const char* key;
  size_t commands;
  size_t default_members;
};

// Rows must follow the order in which the definitions are iterated, because the keys are compared
// as a list; a new family belongs at its sorted place. The umbrella core has no commands, and its
// 9 members stand for the 9 other families.
const FamilyCounts kFamilyCounts[] = {
    {"core", 0, 9},           {"core:app", 15, 8},   {"core:event", 4, 4},
    {"core:image", 5, 5},     {"core:menu", 22, 22}, {"core:path", 8, 8},
    {"core:resources", 1, 1}, {"core:tray", 12, 12}, {"core:webview", 18, 4},
    {"core:window", 78, 28},
};

TEST(CompiledPermissionDefinitions, HoldTheFamiliesWithTheirCommandsAndDefaults) {
  const PermissionSet set = LoadCompiledSet();
  const auto& definitions = set.definitions();

  std::vector<std::string> keys;
  for (const auto& [key, family] : definitions) keys.push_back(key);
  std::vector<std::string> expected_keys;
  for (const auto& c : kFamilyCounts) expected_keys.push_back(c.key);
  EXPECT_EQ(keys, expected_keys);

  size_t total_permissions = 0;
  size_t total_commands = 0;
  for (const auto& c : kFamilyCounts) {
    SCOPED_TRACE(c.key);
    const auto found = definitions.find(c.key);
    ASSERT_NE(found, definitions.end());
    const FamilyPermissions& family = found->second;
    // A set, because the allow and the deny rule of a command both name it and it should count
    // once. The family core:app thus has 15 commands but 30 permissions.
    std::set<std::string> commands;
    for (const auto& [id, rule] : family.permissions) {
      for (const auto& command : RuleCommands(rule)) commands.insert(command);
    }
    EXPECT_EQ(commands.size(), c.commands);
    EXPECT_EQ(family.permissions.size(), 2 * c.commands);
    ASSERT_TRUE(family.default_group.has_value());
    EXPECT_EQ(family.default_group->members.size(), c.default_members);
    total_permissions += family.permissions.size();
    total_commands += commands.size();
  }
  // The rows add up to 163 commands, and two permissions for each make 326. Adding a command means
  // raising its row by one, this total by two and the next by one.
  EXPECT_EQ(total_permissions, 326u);
  EXPECT_EQ(total_commands, 163u);
}

TEST(CompiledPermissionDefinitions, PermissionsAreOneAllowDenyPairPerCommand) {
  const PermissionSet set = LoadCompiledSet();
  for (const auto& [key, family] : set.definitions()) {
    SCOPED_TRACE(key);
    EXPECT_TRUE(family.named_groups.empty());
    EXPECT_FALSE(family.global_scope_schema.has_value());
    for (const auto& [id, rule] : family.permissions) {
      SCOPED_TRACE(id);
      EXPECT_EQ(rule.identifier, id);
      ASSERT_EQ(RuleCommands(rule).size(), 1u);
      // With exactly one command in total, one entry in the allowed list means the denied list is
      // empty, so this decides the kind of rule.
      const bool allows = rule.commands_allowed.size() == 1;
      const std::string command = RuleCommands(rule).front();
      EXPECT_EQ(id, (allows ? "allow-" : "deny-") + Hyphenated(command));
      // Its partner names the same command the other way round.
      const std::string partner_id = (allows ? "deny-" : "allow-") + Hyphenated(command);
      const auto partner = family.permissions.find(partner_id);
      ASSERT_NE(partner, family.permissions.end());
      // Reversed on purpose: if this rule allows, its partner must have nothing in its allowed
      // list, and the next check then places the command in the denied one.
      EXPECT_EQ(partner->second.commands_allowed.size(), allows ? 0u : 1u);
      EXPECT_EQ(RuleCommands(partner->second), std::vector<std::string>{command});
      EXPECT_FALSE(rule.description.has_value());
      EXPECT_FALSE(rule.scope.has_value());
      EXPECT_FALSE(rule.platforms.has_value());
      EXPECT_FALSE(rule.version.has_value());
    }
  }
}

TEST(CompiledPermissionDefinitions, GroupMembersResolve) {
  const PermissionSet set = LoadCompiledSet();
  const auto& definitions = set.definitions();
  for (const auto& [key, family] : definitions) {
    SCOPED_TRACE(key);
    ASSERT_TRUE(family.default_group.has_value());
    const PermissionGroup& group = *family.default_group;
    EXPECT_EQ(group.identifier, "default");
    ASSERT_TRUE(group.description.has_value());
    EXPECT_EQ(*group.description, "");
    for (const std::string& member : group.members) {
      SCOPED_TRACE(member);
      // The umbrella's members point to the default groups of other families, while a family's own
      // members are plain ids of its own permissions.
      if (key == "core") {
        ASSERT_TRUE(member.ends_with(":default"));
        // Drops the 8 characters of the suffix, so core:path:default leads to the family
        // core:path. The suffix check before it keeps the subtraction from going below zero.
        const auto named = definitions.find(member.substr(0, member.size() - 8));
        ASSERT_NE(named, definitions.end());
        // Guards against the umbrella listing itself, which would make its group refer back to
        // itself.
        EXPECT_NE(named->first, "core");
        EXPECT_TRUE(named->second.default_group.has_value());
      } else {
        EXPECT_TRUE(family.permissions.contains(member));
        // Default groups may only allow; a deny entry among them fails here.
        EXPECT_TRUE(member.starts_with("allow-"));
      }
    }
  }
}

TEST(CompiledPermissionDefinitions, KeepStoredOrderAndNames) {
  const PermissionSet set = LoadCompiledSet();
  // The member lists are compared in stored order, which for core is not alphabetical: path comes
  // first and tray last. Sorting them while loading would break this test.
  const auto& definitions = set.definitions();
  EXPECT_EQ(definitions.at("core").default_group->members,
            (std::vector<std::string>{
                "core:path:default", "core:event:default", "core:window:default",
                "core:webview:default", "core:app:default", "core:image:default",
                "core:resources:default", "core:menu:default", "core:tray:default"}));
  EXPECT_EQ(definitions.at("core:webview").default_group->members,
            (std::vector<std::string>{"allow-get-all-webviews", "allow-webview-position",
                                      "allow-webview-size", "allow-internal-toggle-devtools"}));
  const auto& window_defaults = definitions.at("core:window").default_group->members;
  EXPECT_EQ(window_defaults.front(), "allow-get-all-windows");
  EXPECT_EQ(window_defaults.back(), "allow-internal-toggle-maximize");

  struct Named {
    const char* family;
    const char* permission;
    const char* command;
  };
  // Samples names with several underscores, and both allow and deny rules, to pin the link between
  // id and command. The plain name close belongs to core:resources here, so ids have to be looked
  // up within their family.
  const Named kNamed[] = {
      {"core:window", "allow-set-always-on-top", "set_always_on_top"},
      {"core:window", "deny-start-dragging", "start_dragging"},
      {"core:window", "allow-internal-toggle-maximize", "internal_toggle_maximize"},
      {"core:app", "allow-shell-version", "shell_version"},
      {"core:app", "deny-set-dock-visibility", "set_dock_visibility"},
      {"core:event", "deny-listen", "listen"},
      {"core:tray", "allow-set-show-menu-on-left-click", "set_show_menu_on_left_click"},
      {"core:menu", "allow-set-as-windows-menu-for-nsapp", "set_as_windows_menu_for_nsapp"},
      {"core:webview", "allow-webview-close", "webview_close"},
      {"core:resources", "allow-close", "close"},
  };
  for (const auto& n : kNamed) {
    SCOPED_TRACE(n.permission);
    const auto& permissions = definitions.at(n.family).permissions;
    const auto found = permissions.find(n.permission);
    ASSERT_NE(found, permissions.end());
    EXPECT_EQ(RuleCommands(found->second), std::vector<std::string>{n.command});
  }
}

TEST(CompiledPermissionSet, GrantsNothing) {
  const PermissionSet set = LoadCompiledSet();
  // Mixes window, event and tray commands with a channel command, an application command and an
  // empty key. Combined with 3 labels and 3 origins, that makes 72 requests, none of which may be
  // granted.
  const char* const kCommandKeys[] = {
      "plugin:window|start_dragging",
      "plugin:window|internal_toggle_maximize",
      "plugin:window|set_title",
      "plugin:event|listen",
      "plugin:__SHELL_CHANNEL__|fetch",
      "plugin:tray|new",
      "do_something",
      "",
  };
  // The star is a label sent by the requester here, not a pattern, and must not match anything
  // special.
  const char* const kLabels[] = {"main", "", "*"};
  const RequestOrigin kOrigins[] = {
      RequestOrigin::Local(),
      RequestOrigin::Remote("https://app.pavo.example/"),
      RequestOrigin::Remote("http://shell.localhost/index.html"),
  };
  for (const char* command : kCommandKeys) {
    for (const char* label : kLabels) {
      for (const RequestOrigin& origin : kOrigins) {
        SCOPED_TRACE(std::string(command) + " / " + label + " / " + origin.url());
        const AccessDecision decision = set.ResolveAccess(command, label, label, origin);
        EXPECT_FALSE(decision.grants.has_value());
        EXPECT_FALSE(decision.application_permissions);
      }
    }
  }
  EXPECT_FALSE(set.application_permissions());
  // With no scopes loaded, lookups return an empty optional rather than an empty list, for a
  // command scope and for a family alike.
  EXPECT_FALSE(set.CommandScope(0).has_value());
  EXPECT_FALSE(set.GlobalScope("core:window").has_value());
}

TEST(PermissionDefinitions, RejectMalformedData) {
  // A minimal valid file, and variations that break one thing each.
  const std::string kFamily = R"({"key": "core:app", "commands": ["version", "set_title"],
                                  "default": ["allow-version"]})";
  const std::string kUmbrella = R"({"key": "core", "default": ["core:app:default"]})";
  // Assembles the JSON text by hand so that a case can hold broken pieces that a JSON library
  // would not write.
  auto file = [](const std::string& umbrella, const std::string& families) {
    return R"({"umbrella": )" + umbrella + R"(, "families": [)" + families + "]}";
  };
  // The file with one "core:app" family of the given fields.
  auto app = [&](const std::string& commands, const std::string& defaults,
                 const std::string& extra = "") {
    return file(kUmbrella, R"({"key": "core:app", "commands": )" + commands + R"(, "default": )" +
                               defaults + extra + "}");
  };
  auto valid = PermissionSet::ParseDefinitions(file(kUmbrella, kFamily));
  ASSERT_TRUE(valid.ok()) << valid.error();
  // Two commands, version and set_title, give two permissions each. This proves the base file
  // valid, so a failure below comes from the one thing that was changed.
  EXPECT_EQ(valid->at("core:app").permissions.size(), 4u);

  struct Case {
    const char* name;
    std::string json;
  };
  // Member names follow opposite rules: inside a family they must be unqualified, so
  // core:app:allow-version is refused there, while the umbrella needs the family and its default
  // group, so a bare default is refused. Command names take underscores but no hyphens, which
  // keeps the conversion to ids unambiguous. Unknown fields and repeated entries are errors too
  // and are not skipped.
  const Case kCases[] = {
      {"not json", "{"},
      {"not an object", "[]"},
      {"families missing", R"({"umbrella": )" + kUmbrella + "}"},
      {"unknown top-level field",
       R"({"extra": 1, "umbrella": )" + kUmbrella + R"(, "families": [)" + kFamily + "]}"},
      {"family without key", file(kUmbrella, R"({"commands": [], "default": []})")},
      {"unknown family field", app("[]", "[]", R"(, "dispatch": "app")")},
      {"commands not a list", app(R"("version")", "[]")},
      {"command not text", app("[1]", "[]")},
      {"bad command name", app(R"(["set-title"])", "[]")},
      {"repeated command", app(R"(["a", "a"])", "[]")},
      {"default member unknown", app(R"(["version"])", R"(["allow-name"])")},
      {"default member qualified", app(R"(["version"])", R"(["core:app:allow-version"])")},
      {"repeated default member", app(R"(["version"])", R"(["allow-version", "allow-version"])")},
      {"repeated family", file(kUmbrella, kFamily + ", " + kFamily)},
      {"umbrella names missing family",
       file(R"({"key": "core", "default": ["core:menu:default"]})", kFamily)},
      {"umbrella names missing group",
       file(R"({"key": "core", "default": ["core:app:other"]})", kFamily)},
      {"umbrella names a permission",
       file(R"({"key": "core", "default": ["core:app:allow-version"]})", kFamily)},
      {"umbrella member unqualified", file(R"({"key": "core", "default": ["default"]})", kFamily)},
      {"umbrella key is a family key",
       file(R"({"key": "core:app", "default": ["core:app:default"]})", kFamily)},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    auto parsed = PermissionSet::ParseDefinitions(c.json);
    // Fatal because the next line reads the error, which exists only when parsing failed.
    ASSERT_FALSE(parsed.ok());
    EXPECT_FALSE(parsed.error().empty());
    // The loader used for the real file must refuse the same input, not just the parser beneath
    // it.
    EXPECT_FALSE(PermissionSet::LoadCompiled(c.json).ok());
  }
}

// Grants are tagged through their scope id so that a test can tell which
// entries came back and in which order.
CommandGrant Grant(GrantContext context, std::initializer_list<std::string_view> windows,
                   std::initializer_list<std::string_view> webviews, uint64_t tag) {
  // Both label lists are checked as patterns here. A bad one is reported as a test failure, and an
  // empty grant is returned so that the builder chain can go on.
  auto grant = CommandGrant::Make(std::move(context), windows, webviews, tag);
  EXPECT_TRUE(grant.ok()) << grant.error();
  return grant.ok() ? std::move(grant).value() : CommandGrant{};
}

// Stands in for URL Pattern matching: a trailing "*" matches any rest.
bool FakeUrlMatch(std::string_view pattern, std::string_view url) {
  if (pattern.ends_with('*')) return url.starts_with(pattern.substr(0, pattern.size() - 1));
  return pattern == url;
}

// Set_title carries tags 1 to 4, each reachable by a different route: exact window label, remote
// origin, webview pattern, and window or webview. Close and destroy add denies that hold for one
// origin only. Those denies have no label patterns, yet still refuse requests from main, whereas
// an allow needs a window or webview match. Denies use tag 0, which must never come back.
PermissionSet MakeGrantingSet() {
  const GrantContext local = GrantContext::Local();
  const GrantContext hosted = GrantContext::Remote("https://app.pavo.example/*");
  return PermissionSet::Builder()
      .SetUrlPatternMatcher(FakeUrlMatch)
      .SetApplicationPermissions(true)
      .Allow("plugin:window|set_title", Grant(local, {"main"}, {}, 1))
      .Allow("plugin:window|set_title", Grant(hosted, {"ma?n"}, {}, 2))
      .Allow("plugin:window|set_title", Grant(local, {}, {"[mn]ain"}, 3))
      .Allow("plugin:window|set_title", Grant(local, {"m*"}, {"other"}, 4))
      .Allow("plugin:window|close", Grant(local, {"*"}, {}, 10))
      .Allow("plugin:window|close", Grant(GrantContext::Remote("https://*"), {"*"}, {}, 11))
      .Deny("plugin:window|close", Grant(GrantContext::Remote("https://evil.example/*"), {}, {}, 0))
      .Allow("plugin:window|destroy", Grant(local, {"*"}, {"*"}, 12))
      .Allow("plugin:window|destroy", Grant(hosted, {"*"}, {"*"}, 13))
      .Deny("plugin:window|destroy", Grant(local, {}, {}, 0))
      .Allow("do_something", Grant(local, {}, {"main"}, 20))
      .Build();
}

struct ResolveCase {
  const char* name;
  const char* command;
  const char* window;
  const char* webview;
  RequestOrigin origin;
  std::vector<uint64_t> tags;  // empty: access refused
};

TEST(PermissionSetWithGrants, ResolvesAccess) {
  const RequestOrigin local = RequestOrigin::Local();
  const RequestOrigin hosted = RequestOrigin::Remote("https://app.pavo.example/index.html");
  const RequestOrigin evil = RequestOrigin::Remote("https://evil.example/");
  const ResolveCase kCases[] = {
      {"local: matching entries in table order",
       "plugin:window|set_title",
       "main",
       "main",
       local,
       {1, 3, 4}},
      {"remote: only the remote entry", "plugin:window|set_title", "main", "main", hosted, {2}},
      {"remote url outside the pattern",
       "plugin:window|set_title",
       "main",
       "main",
       RequestOrigin::Remote("http://app.pavo.example/"),
       {}},
      {"webview pattern, else window pattern",
       "plugin:window|set_title",
       "mAin",
       "main",
       local,
       {3, 4}},
      {"star pattern on window label", "plugin:window|set_title", "man", "x", local, {4}},
      {"question mark needs one character", "plugin:window|set_title", "man", "x", hosted, {}},
      {"class pattern on webview label", "plugin:window|set_title", "nain", "nain", local, {3}},
      {"webview pattern alone", "plugin:window|set_title", "x", "other", local, {4}},
      {"labels are case-sensitive", "plugin:window|set_title", "Main", "Main", local, {}},
      {"deny for another origin", "plugin:window|close", "main", "main", local, {10}},
      {"deny for another remote url", "plugin:window|close", "main", "main", hosted, {11}},
      {"matching deny wins", "plugin:window|close", "main", "main", evil, {}},
      {"local deny wins locally", "plugin:window|destroy", "main", "main", local, {}},
      {"local deny leaves remote", "plugin:window|destroy", "main", "main", hosted, {13}},
      {"local entry never serves remote", "do_something", "main", "main", hosted, {}},
      {"application command", "do_something", "main", "main", local, {20}},
      {"command key compared exactly", "plugin:window|set_title ", "main", "main", local, {}},
      {"unknown command", "plugin:window|hide", "main", "main", local, {}},
  };
  const PermissionSet set = MakeGrantingSet();
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const AccessDecision decision = set.ResolveAccess(c.command, c.window, c.webview, c.origin);
    // Expected in refused cases too: the flag describes the whole set, not the outcome of one
    // request.
    EXPECT_TRUE(decision.application_permissions);
    // A refusal is an absent optional, not an empty list, so it needs its own check.
    if (c.tags.empty()) {
      EXPECT_FALSE(decision.grants.has_value());
      continue;
    }
    ASSERT_TRUE(decision.grants.has_value());
    std::vector<uint64_t> tags;
    // A grant without a scope id would show up as 0, a tag that no allow entry uses, and so fail
    // the comparison.
    for (const CommandGrant& grant : *decision.grants) tags.push_back(grant.scope_id.value_or(0));
    EXPECT_EQ(tags, c.tags);
  }
}

TEST(PermissionSetWithGrants, RemoteEntriesMatchNothingWithoutUrlMatcher) {
  // Pattern and URL are both a star here, so even plain text equality would match. Without a
  // matcher the remote entry must still be refused, while the local one is unaffected.
  const PermissionSet set =
      PermissionSet::Builder()
          .Allow("plugin:window|close", Grant(GrantContext::Remote("*"), {"*"}, {"*"}, 1))
          .Allow("plugin:window|close", Grant(GrantContext::Local(), {"*"}, {"*"}, 2))
          .Build();
  const auto remote =
      set.ResolveAccess("plugin:window|close", "main", "main", RequestOrigin::Remote("*"));
  EXPECT_FALSE(remote.grants.has_value());
  // The flag was not set on this builder, which shows that its default is false.
  EXPECT_FALSE(remote.application_permissions);
  const auto local =
      set.ResolveAccess("plugin:window|close", "main", "main", RequestOrigin::Local());
  ASSERT_TRUE(local.grants.has_value());
  EXPECT_EQ(local.grants->size(), 1u);
}

TEST(PermissionSetWithGrants, KeepsScopesAndSurvivesMoves) {
  // Scope 7 is added twice: the second call appends to the first, and the order is kept.
  PermissionSet built = PermissionSet::Builder()
                            .AddCommandScope(7, {{"path", "$APPDATA/*"}})
                            .AddCommandScope(7, {{"path", "$HOME/*"}})
                            .AddGlobalScope("core:window", "global")
                            .Allow("do_something", Grant(GrantContext::Local(), {"*"}, {}, 7))
                            .Build();
  // Moves by construction and then by assignment over an existing set, since the two are separate
  // operations. Scopes, the global scope and grants must all arrive intact.
  PermissionSet moved(std::move(built));
  PermissionSet set = PermissionSet::Builder().Build();
  set = std::move(moved);

  const auto scope = set.CommandScope(7);
  ASSERT_TRUE(scope.has_value());
  ASSERT_EQ(scope->size(), 2u);
  EXPECT_EQ((*scope)[0]["path"], "$APPDATA/*");
  EXPECT_EQ((*scope)[1]["path"], "$HOME/*");
  EXPECT_FALSE(set.CommandScope(8).has_value());
  EXPECT_EQ(set.GlobalScope("core:window"), PermissionSet::Scopes{"global"});
  EXPECT_FALSE(set.GlobalScope("core:app").has_value());
  const auto decision = set.ResolveAccess("do_something", "main", "main", RequestOrigin::Local());
  ASSERT_TRUE(decision.grants.has_value());
  // The grant carries only the number 7; the entries themselves come from CommandScope with that
  // id.
  EXPECT_EQ(decision.grants->front().scope_id, 7u);
}

TEST(CommandGrant, MakeRejectsMalformedLabelPatterns) {
  // An unclosed bracket is an error, and the valid pattern main beside it does not save the grant.
  // The next case ends in a lone backslash, which has nothing left to escape.
  EXPECT_FALSE(CommandGrant::Make(GrantContext::Local(), {"main", "[oops"}, {}).ok());
  EXPECT_FALSE(CommandGrant::Make(GrantContext::Local(), {}, {"web\\"}).ok());
  auto grant = CommandGrant::Make(GrantContext::Remote("https://*"), {"a", "b"}, {"c"});
  ASSERT_TRUE(grant.ok());
  EXPECT_EQ(grant->window_patterns.size(), 2u);
  EXPECT_EQ(grant->webview_patterns[0].text(), "c");
  EXPECT_EQ(grant->context.url_pattern(), "https://*");
  // Without a tag argument the scope id stays empty, which differs from an id of 0.
  EXPECT_FALSE(grant->scope_id.has_value());
}

}  // namespace
}  // namespace pavo
