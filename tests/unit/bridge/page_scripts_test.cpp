/*
 * Checks the scripts that are rendered for a webview before its page's code can use the bridge.
 * RenderRunScripts turns a key and the platform facts into run-wide scripts, and
 * BuildWebviewScripts combines those with one webview's parameters into an ordered list. The tests
 * look up entries of that list by position, so a change in order affects several of them. Most
 * checks search for exact JSON.parse fragments, because that is the form in which values are
 * written into the templates.
 */
#include "bridge/page_scripts.h"

#include <gtest/gtest.h>

#include <array>

#include "bridge/event_scripts.h"

namespace pavo {
namespace {

constexpr std::array<std::uint8_t, 16> kKeyBytes = {1, 2,  3,  4,  5,  6,  7,  8,
                                                    9, 10, 11, 12, 13, 14, 15, 16};

// The bytes are fixed, so each call yields an equal key and separately rendered scripts can be
// compared.
InvokeKey TestKey() { return InvokeKey::FromBytes(kKeyBytes); }

// A baseline with no own scripts and default security settings; tests override single fields.
WebviewScriptParams MainParams() {
  WebviewScriptParams params;
  params.window_label = "main";
  params.webview_label = "main";
  params.scheme = "http";
  return params;
}

std::size_t CountOf(std::string_view text, std::string_view part) {
  std::size_t count = 0;
  // The search resumes after the whole match, so overlapping matches count once: "aa" is found
  // once in "aaa". The part must not be empty, or the position would stop advancing.
  for (std::size_t at = text.find(part); at != std::string_view::npos;
       at = text.find(part, at + part.size())) {
    ++count;
  }
  return count;
}

TEST(PageScripts, InvokeScriptCarriesTheKeyOnceAsAJsonParseExpression) {
  InvokeKey key = TestKey();
  std::string script = RenderInvokeScript(key, PlatformFacts::Windows());
  // Together the two counts show that the single occurrence of the key is the one inside
  // JSON.parse, with no second bare copy elsewhere in the script.
  EXPECT_EQ(CountOf(script, key.text()), 1u);
  EXPECT_EQ(CountOf(script, "JSON.parse('\"" + std::string(key.text()) + "\"')"), 1u);
  EXPECT_NE(script.find(R"(JSON.parse('"windows"'))"), std::string::npos);
  EXPECT_NE(script.find(R"(JSON.parse('"plugin:__SHELL_CHANNEL__|fetch"'))"), std::string::npos);
  // This template is expected to be embedded word for word.
  EXPECT_NE(script.find(ScriptTemplate("process_ipc_message.js")), std::string::npos);
}

TEST(PageScripts, NoPlaceholderSurvivesRendering) {
  struct Case {
    const char* name;
    PlatformFacts platform;
    const char* scheme;
    bool freeze;
  };
  // The rows vary platform, scheme and the freeze option, so that the optional freeze script is
  // rendered and searched too.
  const Case cases[] = {
      {"windows http", PlatformFacts::Windows(), "http", false},
      {"windows https frozen", PlatformFacts::Windows(), "https", true},
      {"linux", PlatformFacts::Linux(), "http", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WebviewScriptParams params = MainParams();
    params.scheme = c.scheme;
    params.security.freeze_object_prototype = c.freeze;
    std::vector<std::string> scripts =
        BuildWebviewScripts(RenderRunScripts(TestKey(), c.platform), params);
    // This script is not part of the webview list, so it is added by hand to go through the same
    // search.
    scripts.push_back(MessageChannelScript("window.chrome.webview.postMessage"));
    for (const std::string& script : scripts) {
      // Both prefixes mark places in a template that rendering must fill; one left over would
      // reach the page as broken script text.
      EXPECT_EQ(script.find("__RAW_"), std::string::npos) << script;
      EXPECT_EQ(script.find("__TEMPLATE_"), std::string::npos) << script;
    }
  }
}

TEST(PageScripts, WebviewScriptsRunInTheirFixedOrder) {
  RunScripts run = RenderRunScripts(TestKey(), PlatformFacts::Windows());
  WebviewScriptParams params = MainParams();
  params.own_scripts = {"window.first = 1", "window.second = 2"};
  std::vector<std::string> scripts = BuildWebviewScripts(run, params);

  // Seven built-in scripts plus the two own ones. The own scripts come last and keep their given
  // order, so they run once the built-in ones have. Each family script is wrapped in a function
  // call, which keeps its declarations out of the page's global scope.
  ASSERT_EQ(scripts.size(), 9u);
  EXPECT_EQ(scripts[0], ScriptTemplate("internals.js"));
  EXPECT_EQ(scripts[1], run.invoke);
  EXPECT_NE(scripts[2].find("'metadata'"), std::string::npos);
  EXPECT_NE(scripts[3].find("'invoke'"), std::string::npos);
  EXPECT_EQ(scripts[4],
            "(function () { " + RenderPathFamilyScript(PlatformFacts::Windows()) + " })();");
  EXPECT_EQ(scripts[5], "(function () { " + RenderEventFamilyScript() + " })();");
  EXPECT_EQ(scripts[6],
            "(function () { " + RenderWindowFamilyScript(PlatformFacts::Windows()) + " })();");
  EXPECT_EQ(scripts[7], "window.first = 1");
  EXPECT_EQ(scripts[8], "window.second = 2");
}

TEST(PageScripts, InitializationBundleComposesItsPartsInOrder) {
  // Entry 3 is the initialization bundle.
  std::string bundle =
      BuildWebviewScripts(RenderRunScripts(TestKey(), PlatformFacts::Windows()), MainParams())[3];
  const std::string_view markers[] = {
      R"(JSON.parse('{"pattern":"brownfield"}'))",  // pattern
      R"(JSON.parse('""'))",                        // dispatcher: isolation origin
      R"(JSON.parse('"http"'))",                    // core: protocol scheme
      "'invoke'",                                   // core
      kListenersFunctionName,                       // event dispatch
  };
  std::size_t previous = 0;
  for (std::string_view marker : markers) {
    SCOPED_TRACE(marker);
    std::size_t at = bundle.find(marker);
    ASSERT_NE(at, std::string::npos);
    // Each search starts from the beginning of the bundle, so this compares first occurrences.
    // Equality is needed for a first marker at position 0.
    EXPECT_GE(at, previous);
    previous = at;
  }
  // MainParams leaves the freeze option at its default, which must be off.
  EXPECT_EQ(bundle.find("Object.freeze(Object.prototype)"), std::string::npos);
}

TEST(PageScripts, PrototypeFreezeOnlyWhenConfigured) {
  RunScripts run = RenderRunScripts(TestKey(), PlatformFacts::Windows());
  WebviewScriptParams params = MainParams();
  params.security.freeze_object_prototype = true;
  std::string bundle = BuildWebviewScripts(run, params)[3];
  std::size_t freeze = bundle.find("Object.freeze(Object.prototype)");
  ASSERT_NE(freeze, std::string::npos);
  // Being present is not enough: the freeze has to stand ahead of the pattern part so that it
  // takes effect before the rest of the bundle runs.
  EXPECT_LT(freeze, bundle.find("__SHELL_PATTERN__"));
}

TEST(PageScripts, MetadataNamesBothLabelsEscaped) {
  WebviewScriptParams params = MainParams();
  params.window_label = "win-a";
  // The label is escaped twice. JSON doubles the backslash, giving a\\b'c, and the single-quoted
  // JavaScript literal then doubles each backslash again and escapes the quote, giving a\\\\b\'c.
  // JSON.parse in the page undoes both steps.
  params.webview_label = R"(a\b'c)";
  std::string metadata =
      BuildWebviewScripts(RenderRunScripts(TestKey(), PlatformFacts::Windows()), params)[2];
  std::size_t window = metadata.find(R"(currentWindow: { label: JSON.parse('"win-a"') })");
  std::size_t webview = metadata.find(R"(currentWebview: { label: JSON.parse('"a\\\\b\'c"') })");
  ASSERT_NE(window, std::string::npos) << metadata;
  ASSERT_NE(webview, std::string::npos) << metadata;
  EXPECT_LT(window, webview);
}

TEST(PageScripts, PlatformValuesReachTheirScripts) {
  struct Case {
    const char* name;
    PlatformFacts platform;
    const char* separator;
    const char* delimiter;
    const char* os_name;
  };
  // The Windows separator is one backslash, which JSON and then the JavaScript literal each
  // double, hence four in the expected text.
  const Case cases[] = {
      {"windows", PlatformFacts::Windows(), R"(JSON.parse('"\\\\"'))", R"(JSON.parse('";"'))",
       R"(JSON.parse('"windows"'))"},
      {"linux", PlatformFacts::Linux(), R"(JSON.parse('"/"'))", R"(JSON.parse('":"'))",
       R"(JSON.parse('"linux"'))"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunScripts run = RenderRunScripts(TestKey(), c.platform);
    EXPECT_EQ(run.os_name, c.platform.os_name);
    std::string path = RenderPathFamilyScript(c.platform);
    // The property name is part of the search, so the same literal elsewhere in the script cannot
    // satisfy it.
    EXPECT_NE(path.find(std::string("sep: ") + c.separator), std::string::npos) << path;
    EXPECT_NE(path.find(std::string("delimiter: ") + c.delimiter), std::string::npos) << path;
    EXPECT_NE(RenderWindowFamilyScript(c.platform).find(c.os_name), std::string::npos);
    EXPECT_NE(BuildWebviewScripts(run, MainParams())[3].find(c.os_name), std::string::npos);
  }
}

TEST(PageScripts, EventFamilyScriptCarriesTheUnregisterFunction) {
  std::string script = RenderEventFamilyScript();
  // The function's source text itself becomes the property value, so the family script and
  // UnregisterListenerFunction() must agree exactly.
  EXPECT_NE(script.find("unregisterListener: " + UnregisterListenerFunction()), std::string::npos)
      << script;
}

TEST(PageScripts, MessageChannelScriptCallsTheHostFunction) {
  std::string script = MessageChannelScript("window.webkit.messageHandlers.ipc.postMessage");
  // The host function is inserted as a bare expression and called with the message, not quoted as
  // a string.
  EXPECT_NE(script.find("window.webkit.messageHandlers.ipc.postMessage(message)"),
            std::string::npos)
      << script;
  EXPECT_NE(script.find("Object.defineProperty(window, 'ipc'"), std::string::npos);
}

}  // namespace
}  // namespace pavo
