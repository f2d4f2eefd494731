/*
 * Builds the application context from a start URL and pins what it carries: product facts, one
 * main window, security settings, a default icon and permissions. These are compiled-in values, so
 * changing one on purpose means changing the expectation here too. Each test builds its own
 * context and shares nothing but the URL.
 */
#include "context/app_context.h"

#include <gtest/gtest.h>

namespace pavo {
namespace {

constexpr const char* kStartUrl = "https://app.pavo.example/";

TEST(AppContext, CarriesTheProductFacts) {
  auto context = BuildAppContext(kStartUrl);
  // Must be fatal, since the lines below dereference the result.
  ASSERT_TRUE(context.ok()) << context.error();
  const ProductInfo& product = (*context)->product;
  EXPECT_EQ(product.name, "Pavo");
  EXPECT_EQ(product.version.ToString(), "0.1.0");
  EXPECT_TRUE(product.version.pre_release.empty());
  EXPECT_TRUE(product.version.build.empty());
  EXPECT_EQ(product.authors, "pavo");
  EXPECT_EQ(product.description, "pavo desktop wrapper");
  EXPECT_EQ(product.package_name, "pavo-desktop");
  EXPECT_EQ((*context)->config.identifier, "app.pavo.desktop");
}

TEST(AppContext, ConfiguresOneMainWindow) {
  auto context = BuildAppContext(kStartUrl).value();
  const ShellConfig& config = context->config;
  // Fatal because the first window is read by index next.
  ASSERT_EQ(config.windows.size(), 1u);
  const WindowSettings& main = config.windows[0];
  EXPECT_EQ(main.label, "main");
  EXPECT_TRUE(main.create);
  EXPECT_EQ(main.url.kind, WindowUrl::Kind::kExternal);
  // The URL handed to BuildAppContext comes back unchanged as the window's external address.
  EXPECT_EQ(main.url.value, kStartUrl);
  EXPECT_EQ(main.title, "Pavo");
  EXPECT_EQ(main.width, 1280);
  EXPECT_EQ(main.height, 832);
  EXPECT_EQ(main.min_width, 720);
  EXPECT_EQ(main.min_height, 560);
  EXPECT_FALSE(main.max_width || main.max_height);
  // Ties the starting size to the minimum, so that raising the minimum above 1280x832 is noticed.
  EXPECT_GE(main.width, *main.min_width);
  EXPECT_GE(main.height, *main.min_height);
  // Everything else keeps the record's neutral value.
  EXPECT_TRUE(main.resizable && main.decorations && main.visible && main.focus && main.closable);
  EXPECT_FALSE(main.fullscreen || main.maximized || main.always_on_top || main.incognito);
  EXPECT_FALSE(main.use_https_scheme || main.zoom_hotkeys_enabled || main.javascript_disabled);
  EXPECT_FALSE(main.theme || main.user_agent || main.data_directory || main.x || main.y);
}

TEST(AppContext, SecurityAddsNothingToPages) {
  auto context = BuildAppContext(kStartUrl).value();
  const ShellConfig& config = context->config;
  EXPECT_FALSE(config.security.content_security_policy.has_value());
  EXPECT_FALSE(config.security.freeze_object_prototype);
  EXPECT_FALSE(config.inject_global_api);
  EXPECT_TRUE(config.family_settings.empty());
  // Rules out a single install mode and leaves the choice among the others open.
  EXPECT_NE(config.packaging.runtime_install_mode.kind, RuntimeInstallMode::Kind::kFixedRuntime);
  EXPECT_EQ(
      config.packaging.package_icons,
      (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                                "icons/icon.icns", "icons/icon.ico"}));
}

TEST(AppContext, DefaultIconIsAnOpaque32By32Image) {
  auto context = BuildAppContext(kStartUrl).value();
  const RgbaImageView& icon = context->default_window_icon;
  EXPECT_EQ(icon.width, 32);
  EXPECT_EQ(icon.height, 32);
  ASSERT_EQ(icon.bytes().size(), 4096u);
  bool all_opaque = true;
  // Alpha is the fourth byte of each pixel, so the loop visits 3, 7, 11 and so on; 32 x 32 x 4
  // gives the 4096 bytes checked above.
  for (std::size_t i = 3; i < icon.bytes().size(); i += 4) all_opaque &= icon.bytes()[i] == 255;
  EXPECT_TRUE(all_opaque);
}

TEST(AppContext, CompiledPermissionsGrantNothing) {
  auto context = BuildAppContext(kStartUrl).value();
  EXPECT_FALSE(context->permissions->application_permissions());
  // Asks for the start page itself in the main window, and even that gets no grant.
  EXPECT_FALSE(context->permissions
                   ->ResolveAccess("plugin:window|set_title", "main", "main",
                                   RequestOrigin::Remote(kStartUrl))
                   .grants.has_value());
}

}  // namespace
}  // namespace pavo
