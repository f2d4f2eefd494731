// The one place that includes Microsoft's WebView2 header (from the SDK the
// build fetches) and what mingw-w64 needs to use it:
// - WebView2.h includes "EventToken.h", which mingw-w64 names <eventtoken.h>
//   (see mingw/EventToken.h);
// - MSVC attaches each interface's identifier to its type (__uuidof); for
//   mingw-w64 the header's MIDL_INTERFACE carries none, so IidOf<T>() maps
//   every interface this program asks for to the header's own IID_ constant.
//   Nothing here restates an identifier, a method or an enum value.
#pragma once

#include <windows.h>
#include <unknwn.h>
#include <objidl.h>
#include <WebView2.h>

#include "support/os/windows/com_object.h"

// The identifiers of the web view's interfaces, for win32::IidOf (those of
// the system come from mingw-w64's __uuidof), so a missing one fails to
// compile rather than to query.
namespace pavo::win32 {

#define PAVO_WEBVIEW2_INTERFACE(Interface)              \
  template <>                                           \
  struct InterfaceId<::Interface> {                     \
    static const IID& Get() { return IID_##Interface; } \
  }

PAVO_WEBVIEW2_INTERFACE(ICoreWebView2);
PAVO_WEBVIEW2_INTERFACE(ICoreWebView2_2);
PAVO_WEBVIEW2_INTERFACE(ICoreWebView2_3);
PAVO_WEBVIEW2_INTERFACE(ICoreWebView2_4);
PAVO_WEBVIEW2_INTERFACE(ICoreWebView2_5);
PAVO_WEBVIEW2_INTERFACE(ICoreWebView2_6);
PAVO_WEBVIEW2_INTERFACE(ICoreWebView2_7);
PAVO_WEBVIEW2_INTERFACE(ICoreWebView2_8);
PAVO_WEBVIEW2_INTERFACE(ICoreWebView2_9);
PAVO_WEBVIEW2_INTERFACE(ICoreWebView2_10);
PAVO_WEBVIEW2_INTERFACE(ICoreWebView2_11);
PAVO_WEBVIEW2_INTERFACE(ICoreWebView2_12);
PAVO_WEBVIEW2_INTERFACE(ICoreWebView2_13);
PAVO_WEBVIEW2_INTERFACE(ICoreWebView2_14);
PAVO_WEBVIEW2_INTERFACE(ICoreWebView2_15);
PAVO_WEBVIEW2_INTERFACE(ICoreWebView2_16);
PAVO_WEBVIEW2_INTERFACE(ICoreWebView2_17);
PAVO_WEBVIEW2_INTERFACE(ICoreWebView2_18);
PAVO_WEBVIEW2_INTERFACE(ICoreWebView2_19);
PAVO_WEBVIEW2_INTERFACE(ICoreWebView2_20);
PAVO_WEBVIEW2_INTERFACE(ICoreWebView2_21);
PAVO_WEBVIEW2_INTERFACE(ICoreWebView2_22);
PAVO_WEBVIEW2_INTERFACE(ICoreWebView2Controller);
PAVO_WEBVIEW2_INTERFACE(ICoreWebView2Controller2);
PAVO_WEBVIEW2_INTERFACE(ICoreWebView2Controller3);
PAVO_WEBVIEW2_INTERFACE(ICoreWebView2Controller4);
PAVO_WEBVIEW2_INTERFACE(ICoreWebView2ControllerOptions);
PAVO_WEBVIEW2_INTERFACE(ICoreWebView2ControllerOptions2);
PAVO_WEBVIEW2_INTERFACE(ICoreWebView2ControllerOptions3);
PAVO_WEBVIEW2_INTERFACE(ICoreWebView2ContentLoadingEventArgs);
PAVO_WEBVIEW2_INTERFACE(ICoreWebView2Deferral);
PAVO_WEBVIEW2_INTERFACE(ICoreWebView2Environment);
PAVO_WEBVIEW2_INTERFACE(ICoreWebView2Environment2);
PAVO_WEBVIEW2_INTERFACE(ICoreWebView2Environment3);
PAVO_WEBVIEW2_INTERFACE(ICoreWebView2Environment4);
PAVO_WEBVIEW2_INTERFACE(ICoreWebView2Environment5);
PAVO_WEBVIEW2_INTERFACE(ICoreWebView2Environment6);
PAVO_WEBVIEW2_INTERFACE(ICoreWebView2Environment7);
PAVO_WEBVIEW2_INTERFACE(ICoreWebView2Environment8);
PAVO_WEBVIEW2_INTERFACE(ICoreWebView2Environment9);
PAVO_WEBVIEW2_INTERFACE(ICoreWebView2Environment10);
PAVO_WEBVIEW2_INTERFACE(ICoreWebView2EnvironmentOptions);
PAVO_WEBVIEW2_INTERFACE(ICoreWebView2EnvironmentOptions2);
PAVO_WEBVIEW2_INTERFACE(ICoreWebView2EnvironmentOptions3);
PAVO_WEBVIEW2_INTERFACE(ICoreWebView2EnvironmentOptions4);
PAVO_WEBVIEW2_INTERFACE(ICoreWebView2EnvironmentOptions5);
PAVO_WEBVIEW2_INTERFACE(ICoreWebView2EnvironmentOptions6);
PAVO_WEBVIEW2_INTERFACE(ICoreWebView2EnvironmentOptions7);
PAVO_WEBVIEW2_INTERFACE(ICoreWebView2EnvironmentOptions8);
PAVO_WEBVIEW2_INTERFACE(ICoreWebView2HttpHeadersCollectionIterator);
PAVO_WEBVIEW2_INTERFACE(ICoreWebView2HttpRequestHeaders);
PAVO_WEBVIEW2_INTERFACE(ICoreWebView2HttpResponseHeaders);
PAVO_WEBVIEW2_INTERFACE(ICoreWebView2NavigationCompletedEventArgs);
PAVO_WEBVIEW2_INTERFACE(ICoreWebView2NavigationStartingEventArgs);
PAVO_WEBVIEW2_INTERFACE(ICoreWebView2NewWindowRequestedEventArgs);
PAVO_WEBVIEW2_INTERFACE(ICoreWebView2ProcessFailedEventArgs);
PAVO_WEBVIEW2_INTERFACE(ICoreWebView2ProcessFailedEventArgs2);
PAVO_WEBVIEW2_INTERFACE(ICoreWebView2ServerCertificateErrorDetectedEventArgs);
PAVO_WEBVIEW2_INTERFACE(ICoreWebView2BrowserProcessExitedEventArgs);
PAVO_WEBVIEW2_INTERFACE(ICoreWebView2Profile);
PAVO_WEBVIEW2_INTERFACE(ICoreWebView2Profile2);
PAVO_WEBVIEW2_INTERFACE(ICoreWebView2Settings);
PAVO_WEBVIEW2_INTERFACE(ICoreWebView2Settings2);
PAVO_WEBVIEW2_INTERFACE(ICoreWebView2Settings3);
PAVO_WEBVIEW2_INTERFACE(ICoreWebView2Settings4);
PAVO_WEBVIEW2_INTERFACE(ICoreWebView2Settings5);
PAVO_WEBVIEW2_INTERFACE(ICoreWebView2Settings6);
PAVO_WEBVIEW2_INTERFACE(ICoreWebView2Settings7);
PAVO_WEBVIEW2_INTERFACE(ICoreWebView2Settings8);
PAVO_WEBVIEW2_INTERFACE(ICoreWebView2Settings9);
PAVO_WEBVIEW2_INTERFACE(ICoreWebView2SourceChangedEventArgs);
PAVO_WEBVIEW2_INTERFACE(ICoreWebView2WebMessageReceivedEventArgs);
PAVO_WEBVIEW2_INTERFACE(ICoreWebView2WebResourceRequest);
PAVO_WEBVIEW2_INTERFACE(ICoreWebView2WebResourceRequestedEventArgs);
PAVO_WEBVIEW2_INTERFACE(ICoreWebView2WebResourceResponse);
// Handlers the host implements.
PAVO_WEBVIEW2_INTERFACE(ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler);
PAVO_WEBVIEW2_INTERFACE(ICoreWebView2ClearBrowsingDataCompletedHandler);
PAVO_WEBVIEW2_INTERFACE(ICoreWebView2ContainsFullScreenElementChangedEventHandler);
PAVO_WEBVIEW2_INTERFACE(ICoreWebView2ContentLoadingEventHandler);
PAVO_WEBVIEW2_INTERFACE(ICoreWebView2CreateCoreWebView2ControllerCompletedHandler);
PAVO_WEBVIEW2_INTERFACE(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler);
PAVO_WEBVIEW2_INTERFACE(ICoreWebView2ExecuteScriptCompletedHandler);
PAVO_WEBVIEW2_INTERFACE(ICoreWebView2FocusChangedEventHandler);
PAVO_WEBVIEW2_INTERFACE(ICoreWebView2NavigationCompletedEventHandler);
PAVO_WEBVIEW2_INTERFACE(ICoreWebView2NavigationStartingEventHandler);
PAVO_WEBVIEW2_INTERFACE(ICoreWebView2BrowserProcessExitedEventHandler);
PAVO_WEBVIEW2_INTERFACE(ICoreWebView2ProcessFailedEventHandler);
PAVO_WEBVIEW2_INTERFACE(ICoreWebView2ServerCertificateErrorDetectedEventHandler);
PAVO_WEBVIEW2_INTERFACE(ICoreWebView2SourceChangedEventHandler);
PAVO_WEBVIEW2_INTERFACE(ICoreWebView2NewWindowRequestedEventHandler);
PAVO_WEBVIEW2_INTERFACE(ICoreWebView2WebMessageReceivedEventHandler);
PAVO_WEBVIEW2_INTERFACE(ICoreWebView2WebResourceRequestedEventHandler);
PAVO_WEBVIEW2_INTERFACE(ICoreWebView2WindowCloseRequestedEventHandler);

#undef PAVO_WEBVIEW2_INTERFACE

}  // namespace pavo::win32

namespace pavo::webview2 {

using win32::IidOf;

}  // namespace pavo::webview2
