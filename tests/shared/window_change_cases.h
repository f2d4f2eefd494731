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

}  // namespace pavo::window_cases
