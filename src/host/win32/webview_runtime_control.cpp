#include "host/win32/webview_runtime_control.h"

#include <memory>
#include <string>
#include <utility>

#include "host/win32/webview2/callback.h"
#include "host/win32/webview2/com_ptr.h"
#include "support/os/windows/hresult_check.h"

namespace pavo::win32 {
namespace {

using webview2::ComPtr;

// As the web view host words a failing runtime call.
Error Refused(const char* operation, HRESULT result) { return Fail(CallError(operation, result)); }

using ClearCompletedCallback =
    webview2::Callback<ICoreWebView2ClearBrowsingDataCompletedHandler, HRESULT>;

}  // namespace

COREWEBVIEW2_COLOR ToWebviewColor(const Color& color) {
  return COREWEBVIEW2_COLOR{static_cast<BYTE>(color.alpha == 0 ? 0 : 255), color.red, color.green,
                            color.blue};
}

Result<double> ReadWebviewZoom(ICoreWebView2Controller& controller) {
  double factor = 1.0;
  if (HRESULT result = controller.get_ZoomFactor(&factor); FAILED(result)) {
    return Refused("reading the zoom", result);
  }
  return factor;
}

Result<void> ChangeWebviewZoom(ICoreWebView2Controller& controller, double factor) {
  if (HRESULT result = controller.put_ZoomFactor(factor); FAILED(result)) {
    return Refused("setting the zoom", result);
  }
  return {};
}

Result<void> ChangeWebviewBackground(ICoreWebView2Controller& controller, const Color& color) {
  auto controller2 = ComPtr<ICoreWebView2Controller>(&controller).As<ICoreWebView2Controller2>();
  if (!controller2) return UnavailableOnThisPlatform();
  if (HRESULT result = controller2->put_DefaultBackgroundColor(ToWebviewColor(color));
      FAILED(result)) {
    return Refused("setting the background colour", result);
  }
  return {};
}

HRESULT PutPreferredColorScheme(ICoreWebView2& webview, Theme theme) {
  auto webview13 = ComPtr<ICoreWebView2>(&webview).As<ICoreWebView2_13>();
  ComPtr<ICoreWebView2Profile> profile;
  if (!webview13 || FAILED(webview13->get_Profile(profile.Put())) || !profile) return S_OK;
  return profile->put_PreferredColorScheme(theme == Theme::kDark
                                               ? COREWEBVIEW2_PREFERRED_COLOR_SCHEME_DARK
                                               : COREWEBVIEW2_PREFERRED_COLOR_SCHEME_LIGHT);
}

void ClearWebviewBrowsingData(ICoreWebView2Controller& controller,
                              std::function<void(Result<void>)> done) {
  ComPtr<ICoreWebView2> core;
  if (HRESULT result = controller.get_CoreWebView2(core.Put()); FAILED(result) || !core) {
    return done(Refused("reaching the web view", FAILED(result) ? result : E_POINTER));
  }
  // Runtimes older than the profile's clearing offer no way to do it.
  auto core13 = core.As<ICoreWebView2_13>();
  ComPtr<ICoreWebView2Profile> profile;
  if (!core13 || FAILED(core13->get_Profile(profile.Put())) || !profile) {
    return done(UnavailableOnThisPlatform());
  }
  auto profile2 = profile.As<ICoreWebView2Profile2>();
  if (!profile2) return done(UnavailableOnThisPlatform());
  // Called at most once: by the runtime on completion, or here on refusal.
  auto pending = std::make_shared<std::function<void(Result<void>)>>(std::move(done));
  auto finish = [pending](Result<void> result) {
    if (auto reply = std::exchange(*pending, nullptr)) reply(std::move(result));
  };
  HRESULT started = profile2->ClearBrowsingDataAll(
      ClearCompletedCallback::Make([finish](HRESULT result) {
        finish(SUCCEEDED(result) ? Result<void>{}
                                 : Result<void>(Refused("clearing the browsing data", result)));
        return S_OK;
      }).Get());
  if (FAILED(started)) finish(Refused("clearing the browsing data", started));
}

}  // namespace pavo::win32
