/*
 * Runs window commands against a fake host with two windows and two monitors, and checks three
 * things: queries return the seeded state, changes arrive at the host with converted values, and
 * bad arguments stop before the host is touched. Send issues each fixture command from the webview
 * main, so a payload without a label means window main. The fake logs changes as text in the order
 * they arrive, and the log is shared by all calls of one test. A last test swaps in a host without
 * window support.
 */
#include "commands/window_family.h"

#include <gtest/gtest.h>

#include "fake_window_control.h"
#include "family_call.h"

namespace pavo {
namespace {

using commands_test::Call;
using commands_test::FakeWindowControl;
using nlohmann::json;

class WindowFamilyTest : public ::testing::Test {
 protected:
  // Window main gets values that differ between inner and outer geometry, so a query that mixes up
  // the two is caught. Window fixed sets little beyond its title and turns resizing off, which the
  // drag region test depends on.
  WindowFamilyTest() {
    WindowState main;
    main.title = "Pavo";
    main.inner_position = {10, 40};
    main.outer_position = {10, 10};
    main.inner_size = {1600, 1200};
    main.outer_size = {1600, 1230};
    main.scale_factor = 2;
    main.theme = Theme::kDark;
    main.maximized = true;
    main.focused = true;
    control_->windows["main"] = main;
    WindowState fixed;
    fixed.title = "Fixed";
    fixed.resizable = false;
    control_->windows["fixed"] = fixed;

    // The two screens stand side by side: DP-1 covers x 0 to 1919 and DP-2 starts at x 1920.
    // DP-1's work area begins 30 pixels down and is 30 shorter, so it cannot be confused with the
    // full size.
    Monitor left{"DP-1", {0, 0}, {1920, 1080}, {0, 30}, {1920, 1050}, 1.0};
    Monitor right{"DP-2", {1920, 0}, {3840, 2160}, {1920, 0}, {3840, 2160}, 2.0};
    // Index 1 is the current monitor and index 0 the primary one, so the two queries must give
    // different screens. The final pair is the cursor position.
    control_->monitors = {{left, right}, 1, 0, {2000, 500}};
  }

  // Takes the payload by value so that it can be moved on to Call; leaving it out sends an empty
  // object rather than null.
  commands_test::Answer Send(const std::string& command, json payload = json::object()) {
    return Call(family_, command, std::move(payload), main_webview_);
  }

  std::shared_ptr<FakeWindowControl> control_ = std::make_shared<FakeWindowControl>();
  std::shared_ptr<ResourceTable> resources_ = std::make_shared<ResourceTable>();
  std::shared_ptr<bridge_test::RecordingWebview> main_webview_ =
      std::make_shared<bridge_test::RecordingWebview>("main", "main");
  // Declared last because its initializer reads the control and resource table above it.
  WindowFamily family_{PlatformFacts::Linux(), control_, resources_};
};

TEST_F(WindowFamilyTest, QueriesAnswerTheWindowsState) {
  const json left = {
      {"name", "DP-1"},
      {"position", {{"x", 0}, {"y", 0}}},
      {"size", {{"width", 1920}, {"height", 1080}}},
      {"workArea",
       {{"position", {{"x", 0}, {"y", 30}}}, {"size", {{"width", 1920}, {"height", 1050}}}}},
      {"scaleFactor", 1.0}};
  const json right = {
      {"name", "DP-2"},
      {"position", {{"x", 1920}, {"y", 0}}},
      {"size", {{"width", 3840}, {"height", 2160}}},
      {"workArea",
       {{"position", {{"x", 1920}, {"y", 0}}}, {"size", {{"width", 3840}, {"height", 2160}}}}},
      {"scaleFactor", 2.0}};
  struct Case {
    const char* command;
    json payload;
    json expected;
  };
  // For the point lookup, DP-1 has rows 0 to 1079: y 1079 is its last row and matches, while y
  // 1080 lies below it and x 100 is left of DP-2, so the answer is null and still a success. In
  // these braces, pairs that start with a string become a JSON object, but two plain strings, as
  // in the window list, become an array.
  const Case kCases[] = {
      {"title", json::object(), "Pavo"},
      {"title", {{"label", "fixed"}}, "Fixed"},
      {"scale_factor", json::object(), 2.0},
      {"inner_position", json::object(), {{"x", 10}, {"y", 40}}},
      {"outer_position", json::object(), {{"x", 10}, {"y", 10}}},
      {"inner_size", json::object(), {{"width", 1600}, {"height", 1200}}},
      {"outer_size", json::object(), {{"width", 1600}, {"height", 1230}}},
      {"theme", json::object(), "dark"},
      {"theme", {{"label", "fixed"}}, "light"},
      {"is_maximized", json::object(), true},
      {"is_focused", json::object(), true},
      {"is_minimized", json::object(), false},
      {"is_fullscreen", json::object(), false},
      {"is_resizable", {{"label", "fixed"}}, false},
      {"is_decorated", json::object(), true},
      {"is_visible", json::object(), true},
      {"is_always_on_top", json::object(), false},
      {"get_all_windows", json::object(), {"fixed", "main"}},
      {"primary_monitor", json::object(), left},
      {"current_monitor", json::object(), right},
      {"available_monitors", json::object(), json::array({left, right})},
      {"monitor_from_point", {{"x", 100}, {"y", 1079}}, left},
      {"monitor_from_point", {{"x", 100}, {"y", 1080}}, nullptr},
      {"cursor_position", json::object(), {{"x", 2000}, {"y", 500}}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.payload.dump());
    auto answer = Send(c.command, c.payload);
    // A refusal ends the test here and prints the error text that came as the value.
    ASSERT_TRUE(answer.ok) << answer.value;
    EXPECT_EQ(answer.value, c.expected);
  }
}

TEST_F(WindowFamilyTest, ChangesReachTheHostWithTheirValues) {
  struct Case {
    const char* command;
    json payload;
    const char* change;
  };
  // Plain and Physical sizes reach the host alike, while Logical ones keep a mark: 320x240 arrives
  // as logical and is not scaled by the window's factor of 2. Null clears a minimum size, and a
  // missing value clears the maximum. Null also cancels an attention request and returns the theme
  // to system. Closing is passed on as a request, unlike destroy, and the direction SouthEast
  // arrives as the number 5.
  const Case kCases[] = {
      {"center", json::object(), "main: center"},
      {"close", json::object(), "main: request-close"},
      {"destroy", {{"label", "fixed"}}, "fixed: destroy"},
      {"hide", json::object(), "main: hide"},
      {"show", json::object(), "main: show"},
      {"minimize", json::object(), "main: minimize"},
      {"unminimize", json::object(), "main: unminimize"},
      {"maximize", json::object(), "main: maximize"},
      {"unmaximize", json::object(), "main: unmaximize"},
      {"toggle_maximize", json::object(), "main: toggle-maximize"},
      {"set_focus", json::object(), "main: focus"},
      {"start_dragging", json::object(), "main: start-dragging"},
      {"request_user_attention", {{"value", "Critical"}}, "main: request-attention"},
      {"request_user_attention", {{"value", nullptr}}, "main: cancel-attention"},
      {"set_fullscreen", {{"value", true}}, "main: fullscreen on"},
      {"set_always_on_top", {{"value", true}}, "main: always-on-top on"},
      {"set_always_on_bottom", {{"value", false}}, "main: always-on-bottom off"},
      {"set_resizable", {{"value", false}}, "main: resizable off"},
      {"set_closable", {{"value", false}}, "main: closable off"},
      {"set_decorations", {{"value", false}}, "main: decorations off"},
      {"set_enabled", {{"value", false}}, "main: enabled off"},
      {"set_skip_taskbar", {{"value", true}}, "main: skip-taskbar on"},
      {"set_title", {{"value", "New"}}, "main: title New"},
      {"set_size", {{"value", {{"width", 640}, {"height", 480}}}}, "main: size 640x480"},
      {"set_size",
       {{"value", {{"Logical", {{"width", 320}, {"height", 240}}}}}},
       "main: size 320x240 logical"},
      {"set_size", {{"value", {{"Physical", {{"width", 1}, {"height", 2}}}}}}, "main: size 1x2"},
      {"set_min_size", {{"value", {{"width", 200}, {"height", 100}}}}, "main: min 200x100"},
      {"set_min_size", {{"value", nullptr}}, "main: min none"},
      {"set_max_size", json::object(), "main: max none"},
      {"set_position",
       {{"value", {{"Logical", {{"x", -5}, {"y", 7}}}}}},
       "main: position -5,7 logical"},
      {"set_cursor_position", {{"value", {{"x", 3}, {"y", 4}}}}, "main: cursor 3,4"},
      {"set_theme", {{"value", "light"}}, "main: theme light"},
      {"set_theme", {{"value", nullptr}}, "main: theme system"},
      {"start_resize_dragging", {{"value", "SouthEast"}}, "main: resize-drag 5"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.payload.dump());
    control_->changes.clear();
    auto answer = Send(c.command, c.payload);
    EXPECT_TRUE(answer.ok) << answer.value;
    EXPECT_EQ(answer.value, nullptr);
    // Compares the whole log, so a command that reaches the host twice, or changes another window
    // too, fails.
    EXPECT_EQ(control_->changes, std::vector<std::string>{c.change});
  }
}

TEST_F(WindowFamilyTest, RefusedArgumentsChangeNothing) {
  struct Case {
    const char* command;
    json payload;
    const char* error;
  };
  // Covers a missing value, a wrong type, half a size, a negative width and unknown names, then an
  // image id and window labels that do not exist. Image 99 is unknown because this test adds no
  // images. An unknown label gives the same error for a query, title, as for a change, minimize.
  const Case kCases[] = {
      {"set_title", json::object(),
       "invalid args `value` for command `set_title`: command set_title missing required key "
       "value"},
      {"set_fullscreen",
       {{"value", "yes"}},
       "invalid args `value` for command `set_fullscreen`: invalid type: string, expected a "
       "boolean"},
      {"set_size",
       {{"value", {{"width", 640}}}},
       "invalid args `value` for command `set_size`: invalid value: {\"width\":640}, expected an "
       "object with numbers `width` and `height`, plain or under `Physical` or `Logical`"},
      {"set_size",
       {{"value", {{"width", -1}, {"height", 1}}}},
       "invalid args `value` for command `set_size`: a size cannot be negative"},
      {"set_theme",
       {{"value", "blue"}},
       "invalid args `value` for command `set_theme`: unknown theme `blue`, expected light or "
       "dark"},
      {"start_resize_dragging",
       {{"value", "Up"}},
       "invalid args `value` for command `start_resize_dragging`: unknown resize direction `Up`"},
      {"request_user_attention",
       {{"value", "Loud"}},
       "invalid args `value` for command `request_user_attention`: unknown attention type `Loud`"},
      {"set_icon", {{"value", 99}}, "image resource 99 not found"},
      {"title",
       {{"label", 5}},
       "invalid args `label` for command `title`: invalid type: number, expected a string"},
      {"title", {{"label", "nope"}}, "window not found"},
      {"minimize", {{"label", "nope"}}, "window not found"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.payload.dump());
    auto answer = Send(c.command, c.payload);
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.value, c.error);
  }
  // Checked once after the loop, which never clears the log, so a change made by any of the
  // refused commands would show up here.
  EXPECT_TRUE(control_->changes.empty());
}

TEST_F(WindowFamilyTest, HostFailuresReachThePage) {
  // The arguments are valid this time, so the error can only come from the host, and its text must
  // reach the caller unchanged.
  control_->failing_window = "main";
  auto answer = Send("maximize");
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.value, "the window system refused");
}

TEST_F(WindowFamilyTest, DragRegionTogglesOnlyAWindowThatMayMaximize) {
  EXPECT_TRUE(Send("internal_toggle_maximize").ok);
  // This window cannot be resized, so the command succeeds with null but does nothing. Only main's
  // toggle ends up in the log, which tells the silent skip from a real change.
  auto fixed = Send("internal_toggle_maximize", {{"label", "fixed"}});
  EXPECT_TRUE(fixed.ok);
  EXPECT_EQ(fixed.value, nullptr);
  EXPECT_EQ(control_->changes, std::vector<std::string>{"main: toggle-maximize"});
}

TEST_F(WindowFamilyTest, IconComesFromTheSendersImages) {
  // Two pixels of four bytes need exactly 8 bytes; the fill value 7 is arbitrary.
  auto image = RgbaImage::Make(2, 1, std::vector<std::uint8_t>(8, 7));
  ASSERT_TRUE(image.ok());
  const ResourceId mine = resources_->Add("main", *image);
  // The same image stored for another owner gets an id that main may not use. The refusal reads
  // like the one for an id that does not exist, and only the first call leaves an icon change.
  const ResourceId other = resources_->Add("other", *image);
  EXPECT_TRUE(Send("set_icon", {{"value", mine}}).ok);
  EXPECT_EQ(Send("set_icon", {{"value", other}}).value,
            "image resource " + std::to_string(other) + " not found");
  EXPECT_EQ(control_->changes, std::vector<std::string>{"main: icon 2x1"});
}

TEST(WindowFamily, WhatTheHostCannotDoNamesTheCommandAndThePlatform) {
  const std::pair<PlatformFacts, const char*> kPlatforms[] = {
      {PlatformFacts::Linux(), "linux"}, {PlatformFacts::Windows(), "windows"}};
  for (const auto& [platform, os] : kPlatforms) {
    WindowFamily family(platform, std::make_shared<UnavailableWindowControl>(),
                        std::make_shared<ResourceTable>());
    // Mixes queries, changes and window creation, because a host without window support must
    // refuse them all in the same words.
    for (const char* command : {"title", "set_title", "current_monitor", "get_all_windows",
                                "set_badge_count", "set_effects", "create"}) {
      SCOPED_TRACE(std::string(os) + " " + command);
      // The same payload goes with each command, suited to it or not, yet the expected answer is
      // the platform message and not an argument error.
      auto answer = Call(family, command, json{{"value", "x"}});
      EXPECT_FALSE(answer.ok);
      EXPECT_EQ(answer.value,
                std::string("command window|") + command + " is not available on " + os);
    }
  }
}

}  // namespace
}  // namespace pavo
