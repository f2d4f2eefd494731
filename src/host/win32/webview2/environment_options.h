// The options object handed to the runtime when it creates an environment:
// our implementation of the environment option interfaces, versions 1 to 8.
#pragma once

#include <string>

#include "host/win32/webview2/com_ptr.h"
#include "host/win32/webview2/sdk.h"

namespace pavo::webview2 {

// Stable, beta, dev and canary.
inline constexpr COREWEBVIEW2_RELEASE_CHANNELS kAllReleaseChannels =
    static_cast<COREWEBVIEW2_RELEASE_CHANNELS>(
        static_cast<int>(COREWEBVIEW2_RELEASE_CHANNELS_STABLE) |
        static_cast<int>(COREWEBVIEW2_RELEASE_CHANNELS_BETA) |
        static_cast<int>(COREWEBVIEW2_RELEASE_CHANNELS_DEV) |
        static_cast<int>(COREWEBVIEW2_RELEASE_CHANNELS_CANARY));

struct EnvironmentOptionValues {
  std::wstring additional_browser_arguments;
  std::wstring language;
  std::wstring target_compatible_browser_version;
  bool allow_single_sign_on_using_os_primary_account = false;
  bool exclusive_user_data_folder_access = false;
  bool custom_crash_reporting = false;
  bool tracking_prevention = true;
  bool browser_extensions = false;
  COREWEBVIEW2_CHANNEL_SEARCH_KIND channel_search_kind =
      COREWEBVIEW2_CHANNEL_SEARCH_KIND_MOST_STABLE;
  COREWEBVIEW2_RELEASE_CHANNELS release_channels = kAllReleaseChannels;
  COREWEBVIEW2_SCROLLBAR_STYLE scroll_bar_style = COREWEBVIEW2_SCROLLBAR_STYLE_DEFAULT;
};

// A new options object holding `values`; the runtime may query any of the
// eight interfaces from it.
ComPtr<ICoreWebView2EnvironmentOptions> MakeEnvironmentOptions(EnvironmentOptionValues values);

}  // namespace pavo::webview2
