/*
 * Checks the object MakeEnvironmentOptions builds from an EnvironmentOptionValues, as a browser
 * runtime would read it through COM. The first test fills in some values, reads them back through
 * the base interface, then queries the numbered successors 2 to 8 from the same object and reads
 * their properties, including ones it left unset. The second test asks for an interface the object
 * does not have. Several out parameters start with something other than the expected answer, so
 * that a getter which writes nothing is caught.
 */
#include <gtest/gtest.h>

#include <objbase.h>

#include "host/win32/webview2/environment_options.h"
#include "support/os/windows/wide_text.h"

// COM objects are released, never deleted through an interface.
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

namespace pavo::webview2 {
namespace {

// The getter comes in as a member pointer so that one helper reads all three string properties.
// The calling convention is part of the pointer's type and must match the interface's.
std::string Text(HRESULT (STDMETHODCALLTYPE ICoreWebView2EnvironmentOptions::*getter)(LPWSTR*),
                 ICoreWebView2EnvironmentOptions* options) {
  LPWSTR value = nullptr;
  // EXPECT and not ASSERT, because ASSERT needs a function that returns void. After a failure the
  // value is normally still null, which TakeCoTaskString turns into an empty string.
  EXPECT_EQ((options->*getter)(&value), S_OK);
  return win32::TakeCoTaskString(value);
}

TEST(EnvironmentOptionsTest, EveryVersionAnswersWithTheGivenValues) {
  EnvironmentOptionValues values;
  values.additional_browser_arguments = L"--a --b";
  values.language = L"de-CH";
  values.target_compatible_browser_version = L"143.0.3650.58";
  values.browser_extensions = true;
  values.scroll_bar_style = COREWEBVIEW2_SCROLLBAR_STYLE_FLUENT_OVERLAY;
  ComPtr<ICoreWebView2EnvironmentOptions> options = MakeEnvironmentOptions(values);

  EXPECT_EQ(Text(&ICoreWebView2EnvironmentOptions::get_AdditionalBrowserArguments, options.Get()),
            "--a --b");
  EXPECT_EQ(Text(&ICoreWebView2EnvironmentOptions::get_Language, options.Get()), "de-CH");
  EXPECT_EQ(
      Text(&ICoreWebView2EnvironmentOptions::get_TargetCompatibleBrowserVersion, options.Get()),
      "143.0.3650.58");
  // Starts as TRUE so that a getter that leaves it alone fails the check below.
  BOOL flag = TRUE;
  options->get_AllowSingleSignOnUsingOSPrimaryAccount(&flag);
  EXPECT_FALSE(flag);

  auto v2 = options.As<ICoreWebView2EnvironmentOptions2>();
  auto v3 = options.As<ICoreWebView2EnvironmentOptions3>();
  auto v4 = options.As<ICoreWebView2EnvironmentOptions4>();
  auto v5 = options.As<ICoreWebView2EnvironmentOptions5>();
  auto v6 = options.As<ICoreWebView2EnvironmentOptions6>();
  auto v7 = options.As<ICoreWebView2EnvironmentOptions7>();
  auto v8 = options.As<ICoreWebView2EnvironmentOptions8>();
  ASSERT_TRUE(v2 && v3 && v4 && v5 && v6 && v7 && v8);
  v2->get_ExclusiveUserDataFolderAccess(&flag);
  EXPECT_FALSE(flag);
  v3->get_IsCustomCrashReportingEnabled(&flag);
  EXPECT_FALSE(flag);
  // Count and array start as 7 and a bogus address: with no schemes registered the call must still
  // write both, as 0 and null.
  UINT32 count = 7;
  ICoreWebView2CustomSchemeRegistration** registrations =
      reinterpret_cast<ICoreWebView2CustomSchemeRegistration**>(1);
  EXPECT_EQ(v4->GetCustomSchemeRegistrations(&count, &registrations), S_OK);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(registrations, nullptr);
  v5->get_EnableTrackingPrevention(&flag);
  EXPECT_TRUE(flag);
  v6->get_AreBrowserExtensionsEnabled(&flag);
  EXPECT_TRUE(flag);
  // -1 is none of the expected answers here, so an enum left unwritten shows up. The same is done
  // for the channels and the scroll bar style.
  auto search = static_cast<COREWEBVIEW2_CHANNEL_SEARCH_KIND>(-1);
  v7->get_ChannelSearchKind(&search);
  EXPECT_EQ(static_cast<int>(search), 0);
  auto channels = static_cast<COREWEBVIEW2_RELEASE_CHANNELS>(-1);
  v7->get_ReleaseChannels(&channels);
  EXPECT_EQ(static_cast<int>(channels), 0xF);
  auto style = static_cast<COREWEBVIEW2_SCROLLBAR_STYLE>(-1);
  v8->get_ScrollBarStyle(&style);
  EXPECT_EQ(static_cast<int>(style), 1);

  // Every interface leads back to the same object.
  auto again = v8.As<ICoreWebView2EnvironmentOptions>();
  EXPECT_EQ(again.Get(), options.Get());
}

TEST(EnvironmentOptionsTest, UnknownInterfacesAreRefused) {
  auto options = MakeEnvironmentOptions({});
  // Starts as a non-null address because COM requires a refused query to clear the caller's
  // pointer as well as return E_NOINTERFACE.
  void* object = reinterpret_cast<void*>(1);
  EXPECT_EQ(options->QueryInterface(IidOf<ICoreWebView2Environment>(), &object), E_NOINTERFACE);
  EXPECT_EQ(object, nullptr);
}

}  // namespace
}  // namespace pavo::webview2
