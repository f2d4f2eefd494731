#include "host/win32/webview_policies.h"

#include "host/win32/webview2/callback.h"
#include "support/os/windows/hresult_check.h"
#include "support/os/windows/wide_text.h"

namespace pavo::win32 {
namespace {

using webview2::ComPtr;

// A call on a later version of `object`'s interface, made only where the
// runtime has that version.
template <typename Version, typename Base, typename Set>
auto OnVersion(const ComPtr<Base>& object, Set set) {
  return [&object, set] {
    auto versioned = object.template As<Version>();
    return versioned ? set(*versioned.Get()) : S_OK;
  };
}

}  // namespace

Result<void> ApplyWebviewSettings(ICoreWebView2& webview, const WindowSettings& settings) {
  const bool zoom = settings.zoom_hotkeys_enabled;
  ComPtr<ICoreWebView2Settings> core;
  return CheckMade("get_Settings", webview.get_Settings(core.Put()), core)
      .and_then(HresultStep("put_IsStatusBarEnabled",
                            [&] { return core->put_IsStatusBarEnabled(FALSE); }))
      .and_then(HresultStep("put_AreDefaultContextMenusEnabled",
                            [&] { return core->put_AreDefaultContextMenusEnabled(TRUE); }))
      .and_then(HresultStep("put_AreDevToolsEnabled",
                            [&] { return core->put_AreDevToolsEnabled(FALSE); }))
      .and_then(HresultStep("put_IsZoomControlEnabled",
                            [&] { return core->put_IsZoomControlEnabled(zoom); }))
      .and_then(HresultStep(
          "put_IsPinchZoomEnabled",
          OnVersion<ICoreWebView2Settings5>(
              core, [zoom](auto& settings5) { return settings5.put_IsPinchZoomEnabled(zoom); })))
      .and_then(
          HresultStep("put_IsScriptEnabled",
                      [&] { return core->put_IsScriptEnabled(!settings.javascript_disabled); }))
      .and_then(HresultStep(
          "put_UserAgent",
          [&] {
            if (!settings.user_agent) return S_OK;
            auto settings2 = core.As<ICoreWebView2Settings2>();
            return settings2 ? settings2->put_UserAgent(Widen(*settings.user_agent).c_str()) : S_OK;
          }))
      // The browser's accelerator keys stay on: they are only ever switched off.
      .and_then(HresultStep(
          "put_IsGeneralAutofillEnabled",
          OnVersion<ICoreWebView2Settings4>(core,
                                            [&](auto& settings4) {
                                              return settings4.put_IsGeneralAutofillEnabled(
                                                  settings.general_autofill_enabled);
                                            })))
      .and_then(HresultStep(
          "put_IsSwipeNavigationEnabled",
          OnVersion<ICoreWebView2Settings6>(
              core, [](auto& settings6) { return settings6.put_IsSwipeNavigationEnabled(FALSE); })))
      .and_then(HresultStep("put_IsNonClientRegionSupportEnabled",
                            OnVersion<ICoreWebView2Settings9>(core, [](auto& settings9) {
                              return settings9.put_IsNonClientRegionSupportEnabled(TRUE);
                            })));
}

Result<void> ApplyWebviewPolicies(ICoreWebView2& webview, NavigationCheck check_navigation) {
  EventRegistrationToken token{};
  return CheckHresult("add_NavigationStarting",
                      webview.add_NavigationStarting(
                          webview2::NavigationStartingCallback::Make(
                              [check = std::move(check_navigation)](
                                  ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
                                if (!args) return E_POINTER;
                                LPWSTR uri = nullptr;
                                if (FAILED(args->get_Uri(&uri))) return S_OK;
                                if (check && !check(TakeCoTaskString(uri)))
                                  return args->put_Cancel(TRUE);
                                return S_OK;
                              })
                              .Get(),
                          &token))
      // Nothing ever opens a new window: the request is handled by doing nothing.
      .and_then(HresultStep("add_NewWindowRequested", [&] {
        return webview.add_NewWindowRequested(
            webview2::NewWindowRequestedCallback::Make(
                [](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) {
                  return args ? args->put_Handled(TRUE) : S_OK;
                })
                .Get(),
            &token);
      }));
}

}  // namespace pavo::win32
