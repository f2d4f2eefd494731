#include "host/win32/webview2/environment_options.h"

#include <atomic>
#include <utility>

#include "host/win32/webview2/wide_string.h"

// COM objects are released, never deleted through an interface.
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

namespace pavo::webview2 {
namespace {

HRESULT CopyOut(const std::wstring& value, LPWSTR* out) {
  if (!out) return E_POINTER;
  *out = CoTaskStringCopy(value);
  return *out ? S_OK : E_OUTOFMEMORY;
}

template <typename T>
HRESULT ValueOut(T value, T* out) {
  if (!out) return E_POINTER;
  *out = value;
  return S_OK;
}

class EnvironmentOptions final : public ICoreWebView2EnvironmentOptions,
                                 public ICoreWebView2EnvironmentOptions2,
                                 public ICoreWebView2EnvironmentOptions3,
                                 public ICoreWebView2EnvironmentOptions4,
                                 public ICoreWebView2EnvironmentOptions5,
                                 public ICoreWebView2EnvironmentOptions6,
                                 public ICoreWebView2EnvironmentOptions7,
                                 public ICoreWebView2EnvironmentOptions8 {
 public:
  explicit EnvironmentOptions(EnvironmentOptionValues values) : values_(std::move(values)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = Find(iid);
    if (!*object) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG left = --references_;
    if (left == 0) delete this;  // COM objects own themselves
    return left;
  }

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
  ~EnvironmentOptions() = default;

  void* Find(REFIID iid) {
    if (IsEqualIID(iid, IID_IUnknown) ||
        IsEqualIID(iid, IidOf<ICoreWebView2EnvironmentOptions>())) {
      return static_cast<ICoreWebView2EnvironmentOptions*>(this);
    }
    if (IsEqualIID(iid, IidOf<ICoreWebView2EnvironmentOptions2>())) {
      return static_cast<ICoreWebView2EnvironmentOptions2*>(this);
    }
    if (IsEqualIID(iid, IidOf<ICoreWebView2EnvironmentOptions3>())) {
      return static_cast<ICoreWebView2EnvironmentOptions3*>(this);
    }
    if (IsEqualIID(iid, IidOf<ICoreWebView2EnvironmentOptions4>())) {
      return static_cast<ICoreWebView2EnvironmentOptions4*>(this);
    }
    if (IsEqualIID(iid, IidOf<ICoreWebView2EnvironmentOptions5>())) {
      return static_cast<ICoreWebView2EnvironmentOptions5*>(this);
    }
    if (IsEqualIID(iid, IidOf<ICoreWebView2EnvironmentOptions6>())) {
      return static_cast<ICoreWebView2EnvironmentOptions6*>(this);
    }
    if (IsEqualIID(iid, IidOf<ICoreWebView2EnvironmentOptions7>())) {
      return static_cast<ICoreWebView2EnvironmentOptions7*>(this);
    }
    if (IsEqualIID(iid, IidOf<ICoreWebView2EnvironmentOptions8>())) {
      return static_cast<ICoreWebView2EnvironmentOptions8*>(this);
    }
    return nullptr;
  }

  std::atomic<ULONG> references_{1};
  EnvironmentOptionValues values_;
};

}  // namespace

ComPtr<ICoreWebView2EnvironmentOptions> MakeEnvironmentOptions(EnvironmentOptionValues values) {
  return ComPtr<ICoreWebView2EnvironmentOptions>::Adopt(new EnvironmentOptions(std::move(values)));
}

}  // namespace pavo::webview2
