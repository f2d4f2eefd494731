// COM objects around a std::function, for the runtime's completion and event
// handler interfaces (one Invoke method each).
#pragma once

#include <functional>
#include <utility>

#include "host/win32/webview2/com_ptr.h"
#include "host/win32/webview2/sdk.h"
#include "support/os/windows/com_object.h"

// COM interfaces have no virtual destructor: objects are released, never
// deleted through an interface, and a destructor would take a vtable slot.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

namespace pavo::webview2 {

// Implements `Interface`, whose Invoke takes `Args...`, by calling a function.
// The object lives as long as someone holds a reference; the runtime keeps
// its own while it may still call.
template <typename Interface, typename... Args>
class Callback final : public win32::ComObject<Interface> {
 public:
  using Function = std::function<HRESULT(Args...)>;

  static ComPtr<Interface> Make(Function function) {
    return ComPtr<Interface>::Adopt(new Callback(std::move(function)));
  }

  HRESULT STDMETHODCALLTYPE Invoke(Args... args) override {
    return function_ ? function_(args...) : S_OK;
  }

 private:
  explicit Callback(Function function) : function_(std::move(function)) {}
  ~Callback() override = default;
  void* Find(REFIID iid) override { return this->template AsOneOf<Interface>(iid); }

  Function function_;
};

using EnvironmentCompletedCallback =
    Callback<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, HRESULT,
             ICoreWebView2Environment*>;
using ControllerCompletedCallback =
    Callback<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, HRESULT,
             ICoreWebView2Controller*>;
using AddScriptCompletedCallback =
    Callback<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler, HRESULT, LPCWSTR>;
using ExecuteScriptCompletedCallback =
    Callback<ICoreWebView2ExecuteScriptCompletedHandler, HRESULT, LPCWSTR>;
using WebMessageReceivedCallback =
    Callback<ICoreWebView2WebMessageReceivedEventHandler, ICoreWebView2*,
             ICoreWebView2WebMessageReceivedEventArgs*>;
using WebResourceRequestedCallback =
    Callback<ICoreWebView2WebResourceRequestedEventHandler, ICoreWebView2*,
             ICoreWebView2WebResourceRequestedEventArgs*>;
using NewWindowRequestedCallback =
    Callback<ICoreWebView2NewWindowRequestedEventHandler, ICoreWebView2*,
             ICoreWebView2NewWindowRequestedEventArgs*>;
using NavigationStartingCallback =
    Callback<ICoreWebView2NavigationStartingEventHandler, ICoreWebView2*,
             ICoreWebView2NavigationStartingEventArgs*>;
using NavigationCompletedCallback =
    Callback<ICoreWebView2NavigationCompletedEventHandler, ICoreWebView2*,
             ICoreWebView2NavigationCompletedEventArgs*>;
using ServerCertificateErrorDetectedCallback =
    Callback<ICoreWebView2ServerCertificateErrorDetectedEventHandler, ICoreWebView2*,
             ICoreWebView2ServerCertificateErrorDetectedEventArgs*>;
using SourceChangedCallback = Callback<ICoreWebView2SourceChangedEventHandler, ICoreWebView2*,
                                       ICoreWebView2SourceChangedEventArgs*>;
using ContentLoadingCallback = Callback<ICoreWebView2ContentLoadingEventHandler, ICoreWebView2*,
                                        ICoreWebView2ContentLoadingEventArgs*>;
using WindowCloseRequestedCallback =
    Callback<ICoreWebView2WindowCloseRequestedEventHandler, ICoreWebView2*, IUnknown*>;
using FullScreenChangedCallback =
    Callback<ICoreWebView2ContainsFullScreenElementChangedEventHandler, ICoreWebView2*, IUnknown*>;
using FocusChangedCallback =
    Callback<ICoreWebView2FocusChangedEventHandler, ICoreWebView2Controller*, IUnknown*>;
using ProcessFailedCallback = Callback<ICoreWebView2ProcessFailedEventHandler, ICoreWebView2*,
                                       ICoreWebView2ProcessFailedEventArgs*>;
using BrowserProcessExitedCallback =
    Callback<ICoreWebView2BrowserProcessExitedEventHandler, ICoreWebView2Environment*,
             ICoreWebView2BrowserProcessExitedEventArgs*>;

}  // namespace pavo::webview2

#pragma GCC diagnostic pop
