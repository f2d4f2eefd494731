// The program with test grants: the product's start-up, pointed at the
// suite's page server, with the grants of grants_e2e_grants.json (embedded
// when this file is compiled) added to the compiled permission set. Only
// the grants suite builds it; the product reads no grants at run time.
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string_view>

#include "app/startup.h"
#include "host/host.h"
#include "support/url_pattern/url_pattern.h"

namespace {

using nlohmann::json;
using pavo::Fail;
using pavo::Result;

constexpr std::string_view kTestGrants =
#include PAVO_E2E_GRANTS_FILE
    ;

// {"commands": [...], "local": true | "remote": "<URL pattern>",
//  "windows": [...], "webviews": [...]}
Result<pavo::CommandGrant> ReadGrant(const json& entry) {
  pavo::CommandGrant grant;
  grant.context = entry.contains("remote")
                      ? pavo::GrantContext::Remote(entry.at("remote").get<std::string>())
                      : pavo::GrantContext::Local();
  for (const char* key : {"windows", "webviews"}) {
    for (const json& text : entry.value(key, json::array())) {
      auto pattern = pavo::GlobPattern::Compile(text.get<std::string>());
      if (!pattern) return Fail(pattern.error());
      (std::string_view(key) == "windows" ? grant.window_patterns : grant.webview_patterns)
          .push_back(std::move(pattern.value()));
    }
  }
  return grant;
}

Result<std::shared_ptr<pavo::PermissionSet>> WithTestGrants(const pavo::PermissionSet& compiled) {
  const json grants = json::parse(kTestGrants, nullptr, false);
  if (grants.is_discarded()) return Fail("the test grants are not JSON");
  pavo::PermissionSet::Builder builder;
  builder.SetDefinitions(compiled.definitions())
      .SetUrlPatternMatcher(pavo::MakeUrlPatternMatcher());
  try {
    for (const char* table : {"allow", "deny"}) {
      for (const json& entry : grants.value(table, json::array())) {
        auto grant = ReadGrant(entry);
        if (!grant) return Fail(grant.error());
        for (const json& command : entry.at("commands")) {
          if (std::string_view(table) == "allow") {
            builder.Allow(command.get<std::string>(), grant.value());
          } else {
            builder.Deny(command.get<std::string>(), grant.value());
          }
        }
      }
    }
  } catch (const json::exception& error) {
    return Fail(std::string("malformed test grants: ") + error.what());
  }
  return std::make_shared<pavo::PermissionSet>(builder.Build());
}

}  // namespace

int main(int /*argc*/, char** /*argv*/) {
  pavo::StartupOptions options;
  options.start_url = PAVO_START_URL;
  options.platform = pavo::PlatformFacts::Linux();
  options.create_host = pavo::CreatePlatformHost;
  options.test_permissions = WithTestGrants;
  std::exit(pavo::RunApplication(options));
}
