// The light or dark theme of windows: the system's choice for applications,
// which every window without a theme of its own follows, and the dark title
// bars that show it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>

#include "context/window_settings.h"
#include "host/win32/unique_handle.h"

namespace pavo::win32 {

// The system's light or dark choice for applications.
struct DesktopTheme {
  // HKCU\...\Themes\Personalize AppsUseLightTheme; absent when unreadable.
  std::optional<DWORD> apps_use_light_theme;
  bool high_contrast = false;
  // The system's dark-mode setting for applications; read only when the
  // value above is absent, and absent itself where the system has none.
  std::optional<bool> system_apps_dark;
};

DesktopTheme ReadDesktopTheme();

// A configured theme wins; otherwise dark only when the user chose dark
// apps (or, without a readable choice, the system's setting says dark) and
// high contrast is off.
Theme ResolveTheme(const std::optional<Theme>& configured, const DesktopTheme& facts);

// Whether a WM_SETTINGCHANGE notice may have changed the apps theme.
bool IsThemeChangeNotice(LPARAM setting_name);

// Dark title bars and menus. The process opts in once at start-up through
// uxtheme's exports by ordinal (they have no names); each window then tells
// the desktop window manager which theme its title bar shows.

// Oldest build whose title bars can be dark.
inline constexpr std::uint32_t kFirstDarkModeBuild = 17763;

class DarkModeOptIn {
 public:
  // Opts in when the build supports dark mode and uxtheme has both exports.
  // One without the other is not the dark-mode pair (Wine numbers its named
  // exports from 1, so an ordinal may be some other function there).
  static DarkModeOptIn Apply(std::uint32_t build);

  bool opted_in() const { return opted_in_; }

 private:
  // The opt-in lives in uxtheme's state, so the module stays loaded.
  UniqueModule uxtheme_;
  bool opted_in_ = false;
};

// The system's dark-mode setting for applications (uxtheme's export by
// ordinal 132), read only where the dark-mode exports are all there; none
// on older builds or without them.
std::optional<bool> SystemAppsUseDarkMode(std::uint32_t build);

// The window attribute that darkens a title bar on `build`, if any:
// 20 from build 18986, 19 on 17763 to 18985.
std::optional<DWORD> DarkTitleBarAttribute(std::uint32_t build);

// Shows a window's theme on its title bar. Best effort: a failure leaves
// the title bar as it was.
void ApplyWindowTheme(HWND window, Theme theme, std::uint32_t build);
// Removes what ApplyWindowTheme left on the window; called before the
// window is gone.
void ForgetTitleBarTheme(HWND window);

}  // namespace pavo::win32
