// The state flags of a window. Every change of a window's state goes
// through them: compute the new set, then apply the difference in a fixed
// order (see PlanFlagChange).
#pragma once

#include <windows.h>

#include <vector>

#include "context/window_settings.h"

namespace pavo::win32 {

struct WindowFlags {
  bool resizable = false;
  bool visible = false;
  bool taskbar_button = false;  // no parent
  bool always_on_top = false;
  bool no_redirection_bitmap = false;
  bool transparent = false;
  bool child = false;  // child of the parent window
  bool maximized = false;
  bool owned = false;  // owned by the parent window
  bool always_on_bottom = false;
  bool minimizable = false;
  bool maximizable = false;
  bool closable = false;
  bool minimized = false;
  bool ignores_cursor = false;
  bool fullscreen = false;   // borderless, on the window's monitor
  bool no_activate = false;  // shown without activation
  bool decorated = false;
  bool undecorated_shadow = false;
  bool right_to_left = false;
  bool focusable = false;

  bool operator==(const WindowFlags&) const = default;
};

// The flags a window is created with. Visible, maximized, minimized and full
// screen are never among them: the window is created hidden and shown later.
WindowFlags InitialWindowFlags(const WindowSettings& settings);

struct NativeStyles {
  DWORD style = 0;
  DWORD ex_style = 0;
  bool operator==(const NativeStyles&) const = default;
};
NativeStyles StylesFor(const WindowFlags& flags);

// One step of applying a change, in the order they must run.
enum class FlagStep {
  kShow,              // SW_SHOW
  kShowNoActivate,    // SW_SHOWNOACTIVATE
  kZOrderTopmost,     // HWND_TOPMOST
  kZOrderNotTopmost,  // HWND_NOTOPMOST
  kZOrderBottom,      // HWND_BOTTOM
  kShowMaximized,     // SW_SHOWMAXIMIZED
  kRestore,           // SW_RESTORE
  kMinimize,          // SW_MINIMIZE
  kEnableClose,       // the system menu's Close item
  kGreyClose,
  kHide,         // SW_HIDE
  kWriteStyles,  // keep-maximized, styles, frame change, end keep-maximized
};

// The steps that take a window from `before` to `after`; none when the sets
// agree.
std::vector<FlagStep> PlanFlagChange(const WindowFlags& before, const WindowFlags& after);

}  // namespace pavo::win32
