// Microsoft's WebView2 loader, WebView2Loader.dll from the SDK, which ships
// beside the program. It finds the runtime exactly as Microsoft documents it
// (the WEBVIEW2_* environment variables, the WebView2 policies, the
// installed runtimes and release channels, the minimum version) and enters
// it. No browser folder is ever handed to it: one passed as an argument is
// honoured even in an elevated process, where the loader rightly ignores the
// WEBVIEW2_* variables and per-user policies that any user can set. The
// library is loaded by full path from the executable's own folder, never
// from the search path; without it no runtime can be reached.
#pragma once

#include <string>

#include "host/win32/webview2/sdk.h"
#include "support/result.h"

namespace pavo::webview2 {

inline constexpr wchar_t kLoaderLibrary[] = L"WebView2Loader.dll";

// Loads the loader library from the program's folder; fails, saying why,
// when it is absent, cannot be loaded or lacks the loader's functions (the
// installation is broken then, whether or not a runtime is installed).
Result<void> LoadLoader();

// The version of the runtime the loader would use ("143.0.3650.58").
// Fails when the loader is absent or finds no runtime.
Result<std::string> AvailableBrowserVersion();

// Starts creating an environment for `user_data_folder` with `options`;
// `handler` is invoked later on this thread, while it pumps messages.
// Returns the loader's HRESULT of the start; HRESULT_FROM_WIN32 of the load
// error when the loader library is absent.
HRESULT CreateEnvironment(const wchar_t* user_data_folder, ICoreWebView2EnvironmentOptions* options,
                          ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);

}  // namespace pavo::webview2
