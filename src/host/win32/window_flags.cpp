/*
 * Turns settings into flags, flags into Win32 style bits, and the difference between two flag sets
 * into an ordered list of steps. Nothing here touches a window; the functions only compute values,
 * and carrying out the steps is left to the caller.
 */
#include "host/win32/window_flags.h"

namespace pavo::win32 {
namespace {

// Exclusive full screen counts as always on top; this window only knows the
// borderless kind, which does not.
bool OnTop(const WindowFlags& flags) { return flags.always_on_top; }

}  // namespace

WindowFlags InitialWindowFlags(const WindowSettings& settings) {
  WindowFlags flags;
  flags.resizable = settings.resizable;
  flags.minimizable = settings.minimizable;
  flags.maximizable = settings.maximizable;
  flags.closable = settings.closable;
  flags.transparent = settings.transparent;
  flags.decorated = settings.decorations;
  flags.undecorated_shadow = settings.shadow;
  flags.always_on_top = settings.always_on_top;
  flags.focusable = settings.focusable;
  // A window that should not take the focus is later shown by kShowNoActivate instead of kShow.
  flags.no_activate = !settings.focus;
  flags.owned = settings.parent.has_value();
  flags.taskbar_button = !settings.parent.has_value();
  return flags;
}

NativeStyles StylesFor(const WindowFlags& flags) {
  NativeStyles styles{WS_CAPTION | WS_SYSMENU | WS_CLIPSIBLINGS,
                      WS_EX_WINDOWEDGE | WS_EX_ACCEPTFILES};
  if (flags.resizable) styles.style |= WS_SIZEBOX;
  if (flags.visible) styles.style |= WS_VISIBLE;
  if (flags.child) styles.style |= WS_CHILD;
  if (flags.owned) styles.style |= WS_POPUP;
  if (flags.maximized) styles.style |= WS_MAXIMIZE;
  if (flags.minimized) styles.style |= WS_MINIMIZE;
  if (flags.minimizable) styles.style |= WS_MINIMIZEBOX;
  if (flags.maximizable) styles.style |= WS_MAXIMIZEBOX;
  // Must follow the lines that add these bits, or they would come back. The flags themselves stay
  // set, so leaving full screen yields the old frame again.
  if (flags.fullscreen) {
    styles.style &=
        ~static_cast<DWORD>(WS_CAPTION | WS_SYSMENU | WS_SIZEBOX | WS_MINIMIZEBOX | WS_MAXIMIZEBOX);
  }
  if (flags.taskbar_button) styles.ex_style |= WS_EX_APPWINDOW;
  if (OnTop(flags)) styles.ex_style |= WS_EX_TOPMOST;
  if (flags.no_redirection_bitmap) styles.ex_style |= WS_EX_NOREDIRECTIONBITMAP;
  // Together the two bits let mouse input fall through to what lies beneath.
  if (flags.ignores_cursor) styles.ex_style |= WS_EX_LAYERED | WS_EX_TRANSPARENT;
  if (flags.right_to_left) styles.ex_style |= WS_EX_LAYOUTRTL | WS_EX_RTLREADING | WS_EX_RIGHT;
  if (!flags.focusable) styles.ex_style |= WS_EX_NOACTIVATE;
  return styles;
}

// The order of the steps matters to the result. Going from hidden to visible and maximized gives
// kShow, kShowMaximized, kWriteStyles; equal sets give no steps.
std::vector<FlagStep> PlanFlagChange(const WindowFlags& before, const WindowFlags& after) {
  std::vector<FlagStep> steps;
  if (before == after) return steps;
  if (after.visible)
    steps.push_back(after.no_activate ? FlagStep::kShowNoActivate : FlagStep::kShow);
  if (OnTop(before) != OnTop(after)) {
    steps.push_back(OnTop(after) ? FlagStep::kZOrderTopmost : FlagStep::kZOrderNotTopmost);
  }
  if (before.always_on_bottom != after.always_on_bottom) {
    steps.push_back(after.always_on_bottom ? FlagStep::kZOrderBottom : FlagStep::kZOrderNotTopmost);
  }
  // Tests for either state, not for a difference, so a window that stays maximized gets
  // kShowMaximized again with any other change.
  if (before.maximized || after.maximized) {
    steps.push_back(after.maximized ? FlagStep::kShowMaximized : FlagStep::kRestore);
  }
  if (before.minimized != after.minimized) {
    steps.push_back(after.minimized ? FlagStep::kMinimize : FlagStep::kRestore);
  }
  if (before.closable != after.closable) {
    steps.push_back(after.closable ? FlagStep::kEnableClose : FlagStep::kGreyClose);
  }
  if (!after.visible) steps.push_back(FlagStep::kHide);
  // The sets differ; unless minimized is all that differs, rewrite the styles.
  WindowFlags with_new_minimized = before;
  // Minimizing a visible window thus gives kShow and kMinimize without kWriteStyles.
  with_new_minimized.minimized = after.minimized;
  if (!(with_new_minimized == after)) steps.push_back(FlagStep::kWriteStyles);
  return steps;
}

}  // namespace pavo::win32
