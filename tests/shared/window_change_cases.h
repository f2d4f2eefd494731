// The window changes whose outcome every host shows the same way, with what
// the window's state says afterwards. Each host's suite runs them on its own
// real windows and adds the cases only it can show (a window manager is not
// always there to maximize or stack windows, for one).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "commands/window_control.h"

namespace pavo::window_cases {

struct WindowChangeCase {
  const char* name;
  std::vector<WindowChange> changes;
  std::function<void(const WindowState&)> check;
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
      {"dark theme",
       {SetWindowTheme{Theme::kDark}},
       [](const WindowState& s) { EXPECT_EQ(s.theme, Theme::kDark); }},
      {"light theme",
       {SetWindowTheme{Theme::kLight}},
       [](const WindowState& s) { EXPECT_EQ(s.theme, Theme::kLight); }},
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
