/*
 * Tests how the dark theme is chosen and when the system's dark-mode functions may be used. The
 * title bar and theme rules are pure functions checked against tables. The opt-in and
 * system-setting tests depend on the machine, so they look up the uxtheme exports themselves and
 * expect the code to agree, which lets the same test pass on Windows and under Wine.
 */
#include <gtest/gtest.h>

#include "host/win32/theme.h"
#include "host/win32/windows_build.h"

namespace pavo::win32 {
namespace {

TEST(DarkMode, TitleBarAttributeByBuild) {
  struct Case {
    std::uint32_t build;
    std::optional<DWORD> attribute;
  };
  // Pairs sit at the edge where the attribute changes: 18985 still gives 19 and 18986 gives 20.
  // Build 17134 has none.
  const Case cases[] = {{17134, std::nullopt}, {17763, 19}, {18985, 19}, {18986, 20}, {22631, 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.build);
    EXPECT_EQ(DarkTitleBarAttribute(c.build), c.attribute);
  }
}

TEST(DarkMode, ThemeRule) {
  using T = Theme;
  struct Case {
    const char* name;
    std::optional<Theme> configured;
    // In order: the apps' choice (0 dark, 1 light, or unreadable), high contrast, and whether the
    // system is dark, which some rows leave at its default.
    DesktopTheme facts;
    Theme theme;
  };
  // The rows fix an order of precedence: configured theme, high contrast (light), the apps'
  // choice, the system's, then light. So {nullopt, true, true} is light despite a dark system, yet
  // a configured dark theme holds even in high contrast.
  const Case cases[] = {
      {"dark apps", std::nullopt, {0, false}, T::kDark},
      {"light apps", std::nullopt, {1, false}, T::kLight},
      {"dark apps in high contrast", std::nullopt, {0, true}, T::kLight},
      {"no readable choice", std::nullopt, {std::nullopt, false}, T::kLight},
      {"no readable choice, system dark", std::nullopt, {std::nullopt, false, true}, T::kDark},
      {"no readable choice, system light", std::nullopt, {std::nullopt, false, false}, T::kLight},
      {"no readable choice, system dark, high contrast",
       std::nullopt,
       {std::nullopt, true, true},
       T::kLight},
      {"readable choice wins over the system", std::nullopt, {1, false, true}, T::kLight},
      {"configured dark wins", T::kDark, {1, true}, T::kDark},
      {"configured light wins", T::kLight, {0, false}, T::kLight},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ResolveTheme(c.configured, c.facts), c.theme);
  }
}

TEST(DarkMode, OptInNeedsTheBuildAndBothExports) {
  EXPECT_FALSE(DarkModeOptIn::Apply(17134).opted_in());

  UniqueModule uxtheme(LoadLibraryW(L"uxtheme.dll"));
  ASSERT_TRUE(uxtheme);
  // These exports are looked up by ordinal, not by name.
  const bool has_pair = GetProcAddress(uxtheme.get(), MAKEINTRESOURCEA(135)) != nullptr &&
                        GetProcAddress(uxtheme.get(), MAKEINTRESOURCEA(104)) != nullptr;
  // Under Wine 104 exists (as another function) but 135 does not: nothing
  // may be called then.
  EXPECT_EQ(DarkModeOptIn::Apply(kFirstDarkModeBuild).opted_in(), has_pair);
}

TEST(DarkMode, SystemSettingOnlyWhereTheDarkModeExportsAllExist) {
  // One build too early gives no answer, whatever uxtheme exports.
  EXPECT_EQ(SystemAppsUseDarkMode(kFirstDarkModeBuild - 1), std::nullopt);

  UniqueModule uxtheme(LoadLibraryW(L"uxtheme.dll"));
  ASSERT_TRUE(uxtheme);
  const bool has_set = GetProcAddress(uxtheme.get(), MAKEINTRESOURCEA(132)) != nullptr &&
                       GetProcAddress(uxtheme.get(), MAKEINTRESOURCEA(135)) != nullptr &&
                       GetProcAddress(uxtheme.get(), MAKEINTRESOURCEA(104)) != nullptr;
  // Only the presence of an answer is compared, since its value depends on the user's settings.
  EXPECT_EQ(SystemAppsUseDarkMode(kFirstDarkModeBuild).has_value(), has_set);
}

TEST(DarkMode, ThemeChangeNotices) {
  EXPECT_TRUE(IsThemeChangeNotice(reinterpret_cast<LPARAM>(L"ImmersiveColorSet")));
  EXPECT_FALSE(IsThemeChangeNotice(reinterpret_cast<LPARAM>(L"Environment")));
  // The parameter carries a string pointer, and zero is a null one that must be rejected before
  // any comparison.
  EXPECT_FALSE(IsThemeChangeNotice(0));
}

TEST(WindowsBuild, IsKnown) { EXPECT_GT(WindowsBuildNumber(), 0u); }

}  // namespace
}  // namespace pavo::win32
