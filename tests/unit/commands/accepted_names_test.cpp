#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>

#include "commands/builtin_families.h"
#include "commands/builtin_family.h"
#include "context/permission_set.h"
#include "source_tree.h"

namespace pavo {
namespace {

std::string CommandFromPermission(std::string identifier) {
  identifier.erase(0, std::string("allow-").size());
  std::replace(identifier.begin(), identifier.end(), '-', '_');
  return identifier;
}

// A family accepts the commands its permissions define, less a few that
// exist only for other kinds of application.
TEST(BuiltinFamilies, AcceptExactlyTheirDefinedCommandsLessTheExceptions) {
  std::ifstream in(SourceTreePath("src/context/permissions.json"));
  std::string json((std::istreambuf_iterator<char>(in)), {});
  auto definitions = PermissionSet::ParseDefinitions(json);
  ASSERT_TRUE(definitions.ok()) << definitions.error();

  const std::map<std::string, std::set<std::string>> exceptions = {
      {"window", {"activity_name", "scene_identifier", "set_badge_label"}},
      {"webview", {"internal_toggle_devtools"}},
      {"app", {"register_listener", "remove_listener"}},
  };
  const std::map<std::string, std::size_t> expected_counts = {
      {"path", 8}, {"event", 4},     {"window", 75}, {"webview", 17},
      {"app", 13}, {"resources", 1}, {"image", 5},   {"menu", 22}};

  const FamilyServices services{PlatformFacts::Windows(),
                                std::make_shared<EventBus>(std::make_shared<WebviewRegistry>())};
  for (auto& family : MakeBuiltinFamilies(services)) {
    auto* builtin = dynamic_cast<BuiltinFamily*>(family.get());
    ASSERT_NE(builtin, nullptr);
    std::string name(builtin->dispatch_name());
    SCOPED_TRACE(name);
    std::set<std::string> defined;
    for (const auto& [identifier, rule] : definitions->at("core:" + name).permissions) {
      if (identifier.rfind("allow-", 0) == 0) defined.insert(CommandFromPermission(identifier));
    }
    std::set<std::string> expected;
    auto it = exceptions.find(name);
    for (const std::string& command : defined) {
      if (it == exceptions.end() || !it->second.count(command)) expected.insert(command);
    }
    auto accepted = builtin->AcceptedNames();
    EXPECT_EQ(std::set<std::string>(accepted.begin(), accepted.end()), expected);
    EXPECT_EQ(accepted.size(), expected_counts.at(name));
    if (it != exceptions.end()) {
      for (const std::string& excluded : it->second) EXPECT_FALSE(builtin->Accepts(excluded));
    }
  }
}

TEST(BuiltinFamilies, OtherNamesAreNotHandled) {
  const FamilyServices services{PlatformFacts::Linux(),
                                std::make_shared<EventBus>(std::make_shared<WebviewRegistry>())};
  for (auto& family : MakeBuiltinFamilies(services)) {
    for (const char* command : {"", "Close", "set_title ", "plugin:window|close", "fetch"}) {
      SCOPED_TRACE(std::string(family->dispatch_name()) + ": " + command);
      bool answered = false;
      Invocation invocation;
      invocation.command = command;
      invocation.responder = Responder([&](InvokeResponse) { answered = true; });
      EXPECT_FALSE(family->Accept(invocation));
      EXPECT_FALSE(answered);
    }
  }
}

}  // namespace
}  // namespace pavo
