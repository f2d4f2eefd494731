// The window changes whose outcome every host shows the same way, with what
// the window's state says afterwards and the events the changes raise. Each
// host's suite runs them on its own real windows (which start with the
// system's theme, light where the suites run) and adds the cases only it can
// show (a window manager is not always there to maximize or stack windows,
// for one).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "commands/window_control.h"
#include "host/host.h"

namespace pavo::window_cases {

// An event a change raises: its kind and, for a theme change, the theme.
struct ExpectedEvent {
  WindowEvent::Kind kind;
  Theme theme = Theme::kLight;
  bool operator==(const ExpectedEvent&) const = default;
};

inline void PrintTo(const ExpectedEvent& event, std::ostream* out) {
  *out << "event " << static_cast<int>(event.kind) << " theme " << static_cast<int>(event.theme);
}

// The events of `window` that every host raises alike, in order. Moves,
// sizes and focus follow the window manager and are left out.
inline std::vector<ExpectedEvent> ComparedEvents(const std::vector<WindowEvent>& events,
                                                 const std::string& window) {
  std::vector<ExpectedEvent> compared;
  for (const WindowEvent& event : events) {
    if (event.window_label != window) continue;
    if (event.kind == WindowEvent::Kind::kThemeChanged) {
      compared.push_back({event.kind, event.theme});
    }
  }
  return compared;
}

struct WindowChangeCase {
  const char* name;
  std::vector<WindowChange> changes;
  std::function<void(const WindowState&)> check;
  // What the changes raise; a host's own cases may leave it out.
  std::vector<ExpectedEvent> events = {};
};

inline std::vector<WindowChangeCase> SharedWindowChangeCases() {
  return {
      {"title",
       {SetWindowTitle{"Über 窓"}},
       [](const WindowState& s) { EXPECT_EQ(s.title, "Über 窓"); }},
      {"hide", {WindowAction::kHide}, [](const WindowState& s) { EXPECT_FALSE(s.visible); }},
      {"show",
       {WindowAction::kHide, WindowAction::kShow},
       [](const WindowState& s) { EXPECT_TRUE(s.visible); }},
      {"not resizable",
       {SetWindowFlag{WindowFlag::kResizable, false}},
       [](const WindowState& s) { EXPECT_FALSE(s.resizable); }},
      {"resizable again",
       {SetWindowFlag{WindowFlag::kResizable, false}, SetWindowFlag{WindowFlag::kResizable, true}},
       [](const WindowState& s) { EXPECT_TRUE(s.resizable); }},
      {"not closable",
       {SetWindowFlag{WindowFlag::kClosable, false}},
       [](const WindowState& s) { EXPECT_FALSE(s.closable); }},
      {"without decorations",
       {SetWindowFlag{WindowFlag::kDecorations, false}},
       [](const WindowState& s) { EXPECT_FALSE(s.decorated); }},
      {"disabled",
       {SetWindowFlag{WindowFlag::kEnabled, false}},
       [](const WindowState& s) { EXPECT_FALSE(s.enabled); }},
      // A theme set through the window's commands raises no event: pages
      // hear of the system's theme changes only.
      {"dark theme",
       {SetWindowTheme{Theme::kDark}},
       [](const WindowState& s) { EXPECT_EQ(s.theme, Theme::kDark); },
       {}},
      {"light theme, as it was",
       {SetWindowTheme{Theme::kLight}},
       [](const WindowState& s) { EXPECT_EQ(s.theme, Theme::kLight); },
       {}},
      {"dark and light again",
       {SetWindowTheme{Theme::kDark}, SetWindowTheme{Theme::kLight}},
       [](const WindowState& s) { EXPECT_EQ(s.theme, Theme::kLight); },
       {}},
      {"dark, then the system's",
       {SetWindowTheme{Theme::kDark}, SetWindowTheme{std::nullopt}},
       [](const WindowState& s) { EXPECT_EQ(s.theme, Theme::kLight); },
       {}},
      {"dark twice",
       {SetWindowTheme{Theme::kDark}, SetWindowTheme{Theme::kDark}},
       [](const WindowState& s) { EXPECT_EQ(s.theme, Theme::kDark); },
       {}},
  };
}

// The web view changes every host with a web view shows the same way, with
// what the web view's state says afterwards.
struct WebviewChangeCase {
  const char* name;
  std::vector<WebviewChange> changes;
  std::function<void(const WebviewState&)> check;
};

inline std::vector<WebviewChangeCase> SharedWebviewChangeCases() {
  return {
      {"as created",
       {},
       [](const WebviewState& s) {
         EXPECT_DOUBLE_EQ(s.zoom, 1.0);
         EXPECT_TRUE(s.visible);
       }},
      {"zoomed in",
       {SetWebviewZoom{2.5}},
       [](const WebviewState& s) { EXPECT_DOUBLE_EQ(s.zoom, 2.5); }},
      {"zoomed out",
       {SetWebviewZoom{0.25}},
       [](const WebviewState& s) { EXPECT_DOUBLE_EQ(s.zoom, 0.25); }},
      {"zoomed and back",
       {SetWebviewZoom{3.0}, SetWebviewZoom{1.0}},
       [](const WebviewState& s) { EXPECT_DOUBLE_EQ(s.zoom, 1.0); }},
      {"background leaves the zoom",
       {SetWebviewZoom{1.5}, SetWebviewBackground{Color{10, 20, 30, 255}}},
       [](const WebviewState& s) { EXPECT_DOUBLE_EQ(s.zoom, 1.5); }},
      {"hidden", {WebviewAction::kHide}, [](const WebviewState& s) { EXPECT_FALSE(s.visible); }},
      {"shown again",
       {WebviewAction::kHide, WebviewAction::kShow},
       [](const WebviewState& s) { EXPECT_TRUE(s.visible); }},
  };
}

}  // namespace pavo::window_cases
