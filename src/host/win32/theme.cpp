#include "host/win32/theme.h"

#include <cwchar>

#include "host/win32/dark_mode.h"
#include "host/win32/unique_handle.h"
#include "host/win32/windows_build.h"

namespace pavo::win32 {

SystemThemeFacts ReadSystemThemeFacts() {
  SystemThemeFacts facts;
  HKEY opened = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER,
                    L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize", 0,
                    KEY_QUERY_VALUE, &opened) == ERROR_SUCCESS) {
    UniqueRegistryKey key(opened);
    DWORD value = 0, type = 0, size = sizeof value;
    if (RegQueryValueExW(key.get(), L"AppsUseLightTheme", nullptr, &type,
                         reinterpret_cast<BYTE*>(&value), &size) == ERROR_SUCCESS &&
        type == REG_DWORD && size == sizeof value) {
      facts.apps_use_light_theme = value;
    }
  }
  if (!facts.apps_use_light_theme)
    facts.system_apps_dark = SystemAppsUseDarkMode(WindowsBuildNumber());
  HIGHCONTRASTW contrast{};
  contrast.cbSize = sizeof contrast;
  if (SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof contrast, &contrast, 0)) {
    facts.high_contrast = (contrast.dwFlags & HCF_HIGHCONTRASTON) != 0;
  }
  return facts;
}

Theme ChooseTheme(const std::optional<Theme>& configured, const SystemThemeFacts& facts) {
  if (configured) return *configured;
  if (facts.high_contrast) return Theme::kLight;
  const bool dark = facts.apps_use_light_theme ? *facts.apps_use_light_theme == 0
                                               : facts.system_apps_dark.value_or(false);
  return dark ? Theme::kDark : Theme::kLight;
}

bool IsThemeChangeNotice(LPARAM setting_name) {
  const auto* name = reinterpret_cast<const wchar_t*>(setting_name);
  return name && std::wcscmp(name, L"ImmersiveColorSet") == 0;
}

}  // namespace pavo::win32
