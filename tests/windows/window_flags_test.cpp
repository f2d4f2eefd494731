#include "host/win32/window_flags.h"

#include <gtest/gtest.h>

#include "context/shell_config.h"

namespace pavo::win32 {
namespace {

// The product's main window. No web view opens here, so its start URL plays no part.
WindowSettings MainWindowSettings() { return pavo::MainWindowSettings("about:blank"); }

TEST(WindowFlags, MainWindowStartsHiddenWithItsFrameAndTaskbarButton) {
  WindowFlags flags = InitialWindowFlags(MainWindowSettings());
  EXPECT_TRUE(flags.resizable && flags.minimizable && flags.maximizable && flags.closable);
  EXPECT_TRUE(flags.decorated && flags.focusable && flags.taskbar_button);
  EXPECT_FALSE(flags.visible || flags.maximized || flags.minimized || flags.fullscreen);
  EXPECT_FALSE(flags.owned || flags.always_on_top || flags.no_activate);

  flags.visible = true;
  NativeStyles styles = StylesFor(flags);
  EXPECT_EQ(styles.style,
            static_cast<DWORD>(WS_CAPTION | WS_SYSMENU | WS_CLIPSIBLINGS | WS_SIZEBOX |
                               WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_VISIBLE));
  EXPECT_EQ(styles.ex_style,
            static_cast<DWORD>(WS_EX_WINDOWEDGE | WS_EX_ACCEPTFILES | WS_EX_APPWINDOW));
}

TEST(WindowFlags, SettingsAndStatesMapToTheirStyles) {
  struct Case {
    const char* name;
    void (*change)(WindowFlags&);
    DWORD style_on, style_off, ex_on, ex_off;
  };
  const Case cases[] = {
      {"owned", [](WindowFlags& f) { f.owned = true, f.taskbar_button = false; }, WS_POPUP, 0, 0,
       WS_EX_APPWINDOW},
      {"on top", [](WindowFlags& f) { f.always_on_top = true; }, 0, 0, WS_EX_TOPMOST, 0},
      {"not focusable", [](WindowFlags& f) { f.focusable = false; }, 0, 0, WS_EX_NOACTIVATE, 0},
      {"ignores cursor", [](WindowFlags& f) { f.ignores_cursor = true; }, 0, 0,
       WS_EX_LAYERED | WS_EX_TRANSPARENT, 0},
      {"right to left", [](WindowFlags& f) { f.right_to_left = true; }, 0, 0,
       WS_EX_LAYOUTRTL | WS_EX_RTLREADING | WS_EX_RIGHT, 0},
      {"maximized", [](WindowFlags& f) { f.maximized = true; }, WS_MAXIMIZE, 0, 0, 0},
      {"fixed size", [](WindowFlags& f) { f.resizable = false; }, 0, WS_SIZEBOX, 0, 0},
      {"full screen", [](WindowFlags& f) { f.fullscreen = true; }, 0,
       WS_CAPTION | WS_SYSMENU | WS_SIZEBOX | WS_MINIMIZEBOX | WS_MAXIMIZEBOX, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WindowFlags flags = InitialWindowFlags(MainWindowSettings());
    c.change(flags);
    NativeStyles styles = StylesFor(flags);
    EXPECT_EQ(styles.style & c.style_on, c.style_on);
    EXPECT_EQ(styles.style & c.style_off, 0u);
    EXPECT_EQ(styles.ex_style & c.ex_on, c.ex_on);
    EXPECT_EQ(styles.ex_style & c.ex_off, 0u);
  }
}

TEST(WindowFlags, UnfocusedOrChildWindowSettings) {
  WindowSettings settings = MainWindowSettings();
  settings.focus = false;
  settings.parent = "main";
  WindowFlags flags = InitialWindowFlags(settings);
  EXPECT_TRUE(flags.no_activate);
  EXPECT_TRUE(flags.owned);
  EXPECT_FALSE(flags.taskbar_button);
}

template <typename Change>
WindowFlags With(WindowFlags flags, Change change) {
  change(flags);
  return flags;
}

TEST(WindowFlagChange, StepsRunInTheFixedOrder) {
  using S = FlagStep;
  const WindowFlags hidden = InitialWindowFlags(MainWindowSettings());
  const WindowFlags shown = With(hidden, [](WindowFlags& f) { f.visible = true; });
  struct Case {
    const char* name;
    WindowFlags before, after;
    std::vector<FlagStep> steps;
  };
  const Case cases[] = {
      {"no change", shown, shown, {}},
      {"first application", WindowFlags{}, hidden, {S::kEnableClose, S::kHide, S::kWriteStyles}},
      {"show", hidden, shown, {S::kShow, S::kWriteStyles}},
      {"show without activation",
       hidden,
       With(shown, [](WindowFlags& f) { f.no_activate = true; }),
       {S::kShowNoActivate, S::kWriteStyles}},
      {"hide", shown, hidden, {S::kHide, S::kWriteStyles}},
      {"maximize",
       shown,
       With(shown, [](WindowFlags& f) { f.maximized = true; }),
       {S::kShow, S::kShowMaximized, S::kWriteStyles}},
      {"minimize only",
       shown,
       With(shown, [](WindowFlags& f) { f.minimized = true; }),
       {S::kShow, S::kMinimize}},
      {"on top",
       shown,
       With(shown, [](WindowFlags& f) { f.always_on_top = true; }),
       {S::kShow, S::kZOrderTopmost, S::kWriteStyles}},
      {"on bottom",
       shown,
       With(shown, [](WindowFlags& f) { f.always_on_bottom = true; }),
       {S::kShow, S::kZOrderBottom, S::kWriteStyles}},
      {"grey close while hidden",
       hidden,
       With(hidden, [](WindowFlags& f) { f.closable = false; }),
       {S::kGreyClose, S::kHide, S::kWriteStyles}},
      {"everything at once",
       shown,
       With(shown,
            [](WindowFlags& f) {
              f.always_on_top = true, f.maximized = true, f.minimized = true, f.closable = false;
            }),
       {S::kShow, S::kZOrderTopmost, S::kShowMaximized, S::kMinimize, S::kGreyClose,
        S::kWriteStyles}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PlanFlagChange(c.before, c.after), c.steps);
  }
}

}  // namespace
}  // namespace pavo::win32
