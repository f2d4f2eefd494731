// The system's light or dark choice for applications, which every window
// without a theme of its own follows.
#pragma once

#include <windows.h>

#include <optional>

#include "context/window_settings.h"

namespace pavo::win32 {

struct SystemThemeFacts {
  // HKCU\...\Themes\Personalize AppsUseLightTheme; absent when unreadable.
  std::optional<DWORD> apps_use_light_theme;
  bool high_contrast = false;
  // The system's dark-mode setting for applications; read only when the
  // value above is absent, and absent itself where the system has none.
  std::optional<bool> system_apps_dark;
};

SystemThemeFacts ReadSystemThemeFacts();

// A configured theme wins; otherwise dark only when the user chose dark
// apps (or, without a readable choice, the system's setting says dark) and
// high contrast is off.
Theme ChooseTheme(const std::optional<Theme>& configured, const SystemThemeFacts& facts);

// Whether a WM_SETTINGCHANGE notice may have changed the apps theme.
bool IsThemeChangeNotice(LPARAM setting_name);

}  // namespace pavo::win32
