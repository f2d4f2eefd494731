/*
 * Sends webview and app commands through Call to a fake window control that logs changes as text,
 * so both the JSON answer and the side effects can be compared. The fixtures seed that fake and
 * share it with the family by pointer, so what a command does shows up in the fixture's own
 * objects. A webview command without a label acts on the sender, main, while hiding, showing and
 * theming the app reach both seeded windows. The log grows across calls, so the table loops clear
 * it before each command.
 */
#include <gtest/gtest.h>

#include "commands/app_family.h"
#include "commands/webview_family.h"
#include "fake_window_control.h"
#include "family_call.h"

namespace pavo {
namespace {

using commands_test::Call;
using commands_test::FakeWindowControl;
using nlohmann::json;

// Uses EXPECT_TRUE because a fatal gtest assertion returns void and would not compile in a
// function that returns a value.
std::shared_ptr<const AppContext> CompiledContext() {
  auto context = BuildAppContext("https://app.pavo.example/");
  EXPECT_TRUE(context.ok());
  return context.value();
}

class WebviewFamilyTest : public ::testing::Test {
 protected:
  WebviewFamilyTest() {
    control_->webviews["main"] = WebviewState{{0, 0}, {1600, 1200}, 1.0, true};
    // Differs from main in position, size and scale, so an answer taken from the wrong webview is
    // noticed. It also lives in window main, which is why the listing gives both webviews the same
    // windowLabel.
    control_->webviews["side"] = WebviewState{{800, 20}, {400, 300}, 1.5, true};
    registry_->Add(main_);
    registry_->Add(std::make_shared<bridge_test::RecordingWebview>("side", "main"));
  }

  std::shared_ptr<FakeWindowControl> control_ = std::make_shared<FakeWindowControl>();
  std::shared_ptr<WebviewRegistry> registry_ = std::make_shared<WebviewRegistry>();
  std::shared_ptr<bridge_test::RecordingWebview> main_ =
      std::make_shared<bridge_test::RecordingWebview>("main", "main");
  // Must stay below the members it is built from, since C++ initializes members in declaration
  // order. The constructor body seeds the control and registry only after this, and the family
  // still sees the entries because it was handed the same shared objects.
  WebviewFamily family_{PlatformFacts::Linux(), control_, registry_};
};

TEST_F(WebviewFamilyTest, Commands) {
  struct Case {
    const char* command;
    json payload;
    bool ok;
    json value;
    const char* change;  // empty: none
  };
  // Omitting the label targets main, so webview_size gives 1600x1200, while label side gives
  // position 800,20. A colour of three bytes gains alpha 255, turning 1,2,3 into 1,2,3,255; 300
  // does not fit a byte, so that colour is refused whole. A zoom of 0 is refused because the
  // factor must be positive.
  const Case kCases[] = {
      {"get_all_webviews", json::object(), true,
       json::array({{{"label", "main"}, {"windowLabel", "main"}},
                    {{"label", "side"}, {"windowLabel", "main"}}}),
       ""},
      {"webview_size", json::object(), true, {{"width", 1600}, {"height", 1200}}, ""},
      {"webview_position", {{"label", "side"}}, true, {{"x", 800}, {"y", 20}}, ""},
      {"webview_size", {{"label", "gone"}}, false, "webview not found", ""},
      {"set_webview_zoom", {{"value", 1.25}}, true, nullptr, "main: zoom 1.25"},
      {"set_webview_zoom",
       {{"value", 0}},
       false,
       "invalid args `value` for command `set_webview_zoom`: a zoom factor must be a positive "
       "number",
       ""},
      {"set_webview_background_color",
       {{"value", {1, 2, 3}}},
       true,
       nullptr,
       "main: background 1,2,3,255"},
      {"set_webview_background_color",
       {{"value", {1, 2, 300}}},
       false,
       "invalid args `value` for command `set_webview_background_color`: invalid value: "
       "[1,2,300], expected an array of three or four bytes (red, green, blue, alpha)",
       ""},
      {"webview_close", {{"label", "side"}}, true, nullptr, "side: close"},
      {"webview_hide", json::object(), true, nullptr, "main: hide"},
      {"webview_show", json::object(), true, nullptr, "main: show"},
      {"set_webview_focus", json::object(), true, nullptr, "main: focus"},
      {"clear_all_browsing_data", json::object(), true, nullptr, "main: clear-data"},
      {"set_webview_size",
       {{"value", {{"width", 10}, {"height", 20}}}},
       true,
       nullptr,
       "main: size 10x20"},
      {"set_webview_position",
       {{"value", {{"x", 1}, {"y", 2}}}},
       true,
       nullptr,
       "main: position 1,2"},
      {"set_webview_auto_resize", {{"value", true}}, true, nullptr, "main: auto-resize on"},
      {"print", json::object(), false, "command webview|print is not available on linux", ""},
      {"create_webview", json::object(), false,
       "command webview|create_webview is not available on linux", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.payload.dump());
    // All cases share one fixture, so without this the previous case's change would still be in
    // the log.
    control_->changes.clear();
    auto answer = Call(family_, c.command, c.payload, main_);
    EXPECT_EQ(answer.ok, c.ok);
    EXPECT_EQ(answer.value, c.value);
    // An empty change string stands for an empty log, so queries and refused commands must leave
    // no trace at all.
    EXPECT_EQ(control_->changes,
              *c.change ? std::vector<std::string>{c.change} : std::vector<std::string>{});
  }
}

class AppFamilyTest : public ::testing::Test {
 protected:
  AppFamilyTest() {
    control_->windows["main"] = WindowState{};
    // The second window shows that app commands go beyond the sender's window.
    control_->windows["second"] = WindowState{};
  }

  std::shared_ptr<FakeWindowControl> control_ = std::make_shared<FakeWindowControl>();
  std::shared_ptr<ResourceTable> resources_ = std::make_shared<ResourceTable>();
  std::shared_ptr<bridge_test::RecordingWebview> main_ =
      std::make_shared<bridge_test::RecordingWebview>("main", "main");
  AppFamily family_{PlatformFacts::Windows(), CompiledContext(), control_, resources_};
};

TEST_F(AppFamilyTest, Commands) {
  struct Case {
    const char* command;
    json payload;
    bool ok;
    json value;
    // A list, since one app command can change several windows; an empty list means that nothing
    // may be touched.
    std::vector<std::string> changes;
  };
  // Leaving out the theme selects the system theme, whereas an unknown name such as sepia is
  // refused before either window changes. The last three commands are answered with the platform
  // name, windows, whatever the payload holds.
  const Case kCases[] = {
      {"version", json::object(), true, "0.1.0", {}},
      {"name", json::object(), true, "Pavo", {}},
      {"shell_version", json::object(), true, "0.1.0", {}},
      {"identifier", json::object(), true, "app.pavo.desktop", {}},
      {"bundle_type", json::object(), true, nullptr, {}},
      {"supports_multiple_windows", json::object(), true, true, {}},
      {"app_hide", json::object(), true, nullptr, {"main: hide", "second: hide"}},
      {"app_show", json::object(), true, nullptr, {"main: show", "second: show"}},
      {"set_app_theme",
       {{"theme", "dark"}},
       true,
       nullptr,
       {"main: theme dark", "second: theme dark"}},
      {"set_app_theme",
       json::object(),
       true,
       nullptr,
       {"main: theme system", "second: theme system"}},
      {"set_app_theme",
       {{"theme", "sepia"}},
       false,
       "invalid args `theme` for command `set_app_theme`: unknown theme `sepia`, expected light "
       "or dark",
       {}},
      {"set_dock_visibility",
       {{"visible", true}},
       false,
       "command app|set_dock_visibility is not available on windows",
       {}},
      {"fetch_data_store_identifiers",
       json::object(),
       false,
       "command app|fetch_data_store_identifiers is not available on windows",
       {}},
      {"remove_data_store",
       json::object(),
       false,
       "command app|remove_data_store is not available on windows",
       {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.payload.dump());
    control_->changes.clear();
    auto answer = Call(family_, c.command, c.payload, main_);
    EXPECT_EQ(answer.ok, c.ok);
    EXPECT_EQ(answer.value, c.value);
    EXPECT_EQ(control_->changes, c.changes);
  }
}

TEST_F(AppFamilyTest, HidingAnswersTheFirstFailureAfterEveryWindowWasAsked) {
  // Makes the first window refuse. Its attempt is still logged, and second must be asked as well,
  // so one failing window cannot keep the others from being hidden; the answer then carries main's
  // error.
  control_->failing_window = "main";
  auto answer = Call(family_, "app_hide", json::object(), main_);
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.value, "the window system refused");
  EXPECT_EQ(control_->changes, (std::vector<std::string>{"main: hide", "second: hide"}));
}

TEST_F(AppFamilyTest, DefaultWindowIconIsAnImageOfTheSender) {
  auto answer = Call(family_, "default_window_icon", json::object(), main_);
  // Stops here on failure, because an error answer holds text and reading it as a resource id
  // would throw.
  ASSERT_TRUE(answer.ok) << answer.value;
  // The answer is only an id; the image is looked up under the label of the webview that sent the
  // command.
  auto image = resources_->Find<RgbaImage>("main", answer.value.get<ResourceId>());
  ASSERT_NE(image, nullptr);
  const RgbaImageView& icon = DefaultWindowIcon();
  EXPECT_EQ(image->width(), static_cast<std::uint32_t>(icon.width));
  EXPECT_EQ(image->height(), static_cast<std::uint32_t>(icon.height));
  // The form with four iterators also compares lengths, so a shorter pixel buffer fails instead of
  // being read past its end.
  EXPECT_TRUE(std::equal(image->pixels().begin(), image->pixels().end(), icon.bytes().begin(),
                         icon.bytes().end()));
}

TEST(AppFamily, WithoutWindowControlHidingIsNotAvailable) {
  AppFamily family(PlatformFacts::Linux(), CompiledContext(),
                   std::make_shared<UnavailableWindowControl>(), std::make_shared<ResourceTable>());
  EXPECT_EQ(Call(family, "app_show", json::object()).value,
            "command app|app_show is not available on linux");
}

}  // namespace
}  // namespace pavo
