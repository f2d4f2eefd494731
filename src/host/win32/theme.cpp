#include "host/win32/theme.h"

#include <dwmapi.h>

#include <cwchar>

#include "host/win32/unique_handle.h"
#include "host/win32/windows_build.h"

namespace pavo::win32 {

DesktopTheme ReadDesktopTheme() {
  DesktopTheme facts;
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

Theme ResolveTheme(const std::optional<Theme>& configured, const DesktopTheme& facts) {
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
namespace {

// Ordinal 135 takes 1: "allow dark" as the preferred application mode on
// builds after 18361, "allow dark mode for the application" before.
constexpr WORD kPreferredAppModeOrdinal = 135;
constexpr WORD kRefreshColourPolicyOrdinal = 104;
constexpr WORD kAppsUseDarkModeOrdinal = 132;
using AppsUseDarkModeFn = bool(WINAPI*)();
constexpr int kAllowDark = 1;
using PreferredAppModeFn = int(WINAPI*)(int);
using RefreshColourPolicyFn = void(WINAPI*)();

// Older builds read the title bar's theme from this window property.
constexpr wchar_t kDarkModeProperty[] = L"UseImmersiveDarkModeColors";

constexpr std::uint32_t kFirstAttribute20Build = 18986;
constexpr DWORD kImmersiveDarkModeAttribute = 20;
constexpr DWORD kImmersiveDarkModeAttributeBefore20H1 = 19;

}  // namespace

DarkModeOptIn DarkModeOptIn::Apply(std::uint32_t build) {
  DarkModeOptIn opt_in;
  if (build < kFirstDarkModeBuild) return opt_in;
  opt_in.uxtheme_.reset(LoadLibraryExW(L"uxtheme.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
  auto prefer = LookUpExport<PreferredAppModeFn>(opt_in.uxtheme_.get(), kPreferredAppModeOrdinal);
  auto refresh =
      LookUpExport<RefreshColourPolicyFn>(opt_in.uxtheme_.get(), kRefreshColourPolicyOrdinal);
  if (!prefer || !refresh) return opt_in;
  prefer(kAllowDark);
  refresh();
  opt_in.opted_in_ = true;
  return opt_in;
}

std::optional<bool> SystemAppsUseDarkMode(std::uint32_t build) {
  if (build < kFirstDarkModeBuild) return std::nullopt;
  UniqueModule uxtheme(LoadLibraryExW(L"uxtheme.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
  // As for the opt-in: without the whole set an ordinal may be another
  // function (Wine numbers its named exports from 1).
  auto apps_dark = LookUpExport<AppsUseDarkModeFn>(uxtheme.get(), kAppsUseDarkModeOrdinal);
  if (!apps_dark || !LookUpExport<PreferredAppModeFn>(uxtheme.get(), kPreferredAppModeOrdinal) ||
      !LookUpExport<RefreshColourPolicyFn>(uxtheme.get(), kRefreshColourPolicyOrdinal)) {
    return std::nullopt;
  }
  return apps_dark();
}

std::optional<DWORD> DarkTitleBarAttribute(std::uint32_t build) {
  if (build >= kFirstAttribute20Build) return kImmersiveDarkModeAttribute;
  if (build >= kFirstDarkModeBuild) return kImmersiveDarkModeAttributeBefore20H1;
  return std::nullopt;
}

void ApplyWindowTheme(HWND window, Theme theme, std::uint32_t build) {
  BOOL dark = theme == Theme::kDark;
  if (auto attribute = DarkTitleBarAttribute(build)) {
    DwmSetWindowAttribute(window, *attribute, &dark, sizeof dark);
  } else {
    SetPropW(window, kDarkModeProperty, reinterpret_cast<HANDLE>(static_cast<INT_PTR>(dark)));
  }
}

void ForgetTitleBarTheme(HWND window) { RemovePropW(window, kDarkModeProperty); }

}  // namespace pavo::win32
