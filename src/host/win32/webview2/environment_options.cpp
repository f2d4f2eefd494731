#include "host/win32/webview2/environment_options.h"

#include <utility>

#include "support/os/windows/com_object.h"
#include "support/os/windows/wide_text.h"

// COM objects are released, never deleted through an interface.
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

namespace pavo::webview2 {
namespace {

HRESULT CopyOut(const std::wstring& value, LPWSTR* out) {
  if (!out) return E_POINTER;
  *out = win32::CoTaskStringCopy(value);
  return *out ? S_OK : E_OUTOFMEMORY;
}

template <typename T>
HRESULT ValueOut(T value, T* out) {
  if (!out) return E_POINTER;
  *out = value;
  return S_OK;
}

class EnvironmentOptions final
    : public win32::ComObject<ICoreWebView2EnvironmentOptions, ICoreWebView2EnvironmentOptions2,
                              ICoreWebView2EnvironmentOptions3, ICoreWebView2EnvironmentOptions4,
                              ICoreWebView2EnvironmentOptions5, ICoreWebView2EnvironmentOptions6,
                              ICoreWebView2EnvironmentOptions7, ICoreWebView2EnvironmentOptions8> {
 public:
  explicit EnvironmentOptions(EnvironmentOptionValues values) : values_(std::move(values)) {}

  // Version 1.
  HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override {
    return CopyOut(values_.additional_browser_arguments, value);
  }
  HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) override {
    values_.additional_browser_arguments = value ? value : L"";
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override {
    return CopyOut(values_.language, value);
  }
  HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) override {
    values_.language = value ? value : L"";
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) override {
    return CopyOut(values_.target_compatible_browser_version, value);
  }
  HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) override {
    values_.target_compatible_browser_version = value ? value : L"";
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* value) override {
    return ValueOut<BOOL>(values_.allow_single_sign_on_using_os_primary_account, value);
  }
  HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL value) override {
    values_.allow_single_sign_on_using_os_primary_account = value;
    return S_OK;
  }
  // Version 2.
  HRESULT STDMETHODCALLTYPE get_ExclusiveUserDataFolderAccess(BOOL* value) override {
    return ValueOut<BOOL>(values_.exclusive_user_data_folder_access, value);
  }
  HRESULT STDMETHODCALLTYPE put_ExclusiveUserDataFolderAccess(BOOL value) override {
    values_.exclusive_user_data_folder_access = value;
    return S_OK;
  }
  // Version 3.
  HRESULT STDMETHODCALLTYPE get_IsCustomCrashReportingEnabled(BOOL* value) override {
    return ValueOut<BOOL>(values_.custom_crash_reporting, value);
  }
  HRESULT STDMETHODCALLTYPE put_IsCustomCrashReportingEnabled(BOOL value) override {
    values_.custom_crash_reporting = value;
    return S_OK;
  }
  // Version 4: no custom schemes; the application's protocols are
  // intercepted as requests to http(s) hosts instead.
  HRESULT STDMETHODCALLTYPE GetCustomSchemeRegistrations(
      UINT32* count, ICoreWebView2CustomSchemeRegistration*** registrations) override {
    if (!count || !registrations) return E_POINTER;
    *count = 0;
    *registrations = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE
  SetCustomSchemeRegistrations(UINT32, ICoreWebView2CustomSchemeRegistration**) override {
    return E_NOTIMPL;
  }
  // Version 5.
  HRESULT STDMETHODCALLTYPE get_EnableTrackingPrevention(BOOL* value) override {
    return ValueOut<BOOL>(values_.tracking_prevention, value);
  }
  HRESULT STDMETHODCALLTYPE put_EnableTrackingPrevention(BOOL value) override {
    values_.tracking_prevention = value;
    return S_OK;
  }
  // Version 6.
  HRESULT STDMETHODCALLTYPE get_AreBrowserExtensionsEnabled(BOOL* value) override {
    return ValueOut<BOOL>(values_.browser_extensions, value);
  }
  HRESULT STDMETHODCALLTYPE put_AreBrowserExtensionsEnabled(BOOL value) override {
    values_.browser_extensions = value;
    return S_OK;
  }
  // Version 7.
  HRESULT STDMETHODCALLTYPE
  get_ChannelSearchKind(COREWEBVIEW2_CHANNEL_SEARCH_KIND* value) override {
    return ValueOut(values_.channel_search_kind, value);
  }
  HRESULT STDMETHODCALLTYPE put_ChannelSearchKind(COREWEBVIEW2_CHANNEL_SEARCH_KIND value) override {
    values_.channel_search_kind = value;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_ReleaseChannels(COREWEBVIEW2_RELEASE_CHANNELS* value) override {
    return ValueOut(values_.release_channels, value);
  }
  HRESULT STDMETHODCALLTYPE put_ReleaseChannels(COREWEBVIEW2_RELEASE_CHANNELS value) override {
    values_.release_channels = value;
    return S_OK;
  }
  // Version 8.
  HRESULT STDMETHODCALLTYPE get_ScrollBarStyle(COREWEBVIEW2_SCROLLBAR_STYLE* value) override {
    return ValueOut(values_.scroll_bar_style, value);
  }
  HRESULT STDMETHODCALLTYPE put_ScrollBarStyle(COREWEBVIEW2_SCROLLBAR_STYLE value) override {
    values_.scroll_bar_style = value;
    return S_OK;
  }

 private:
  ~EnvironmentOptions() override = default;

  void* Find(REFIID iid) override {
    return AsOneOf<ICoreWebView2EnvironmentOptions, ICoreWebView2EnvironmentOptions2,
                   ICoreWebView2EnvironmentOptions3, ICoreWebView2EnvironmentOptions4,
                   ICoreWebView2EnvironmentOptions5, ICoreWebView2EnvironmentOptions6,
                   ICoreWebView2EnvironmentOptions7, ICoreWebView2EnvironmentOptions8>(iid);
  }

  EnvironmentOptionValues values_;
};

}  // namespace

ComPtr<ICoreWebView2EnvironmentOptions> MakeEnvironmentOptions(EnvironmentOptionValues values) {
  return ComPtr<ICoreWebView2EnvironmentOptions>::Adopt(new EnvironmentOptions(std::move(values)));
}

}  // namespace pavo::webview2
