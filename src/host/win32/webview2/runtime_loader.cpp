#include "host/win32/webview2/runtime_loader.h"

#include "support/os/windows/error_text.h"
#include "support/os/windows/wide_text.h"

namespace pavo::webview2 {
namespace {

// The signatures are the SDK's own declarations.
using CreateEnvironmentFunction = decltype(&::CreateCoreWebView2EnvironmentWithOptions);
using BrowserVersionFunction = decltype(&::GetAvailableCoreWebView2BrowserVersionString);

std::wstring ExecutableFolder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  const std::size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

// The loader's export `name`, or null with `error` set when the library or
// the export is missing. The library stays loaded for the rest of the
// process: the environment and everything it creates come through it.
template <typename Function>
Function LoaderExport(const char* name, std::string& error) {
  const std::wstring path = ExecutableFolder() + L"\\" + kLoaderLibrary;
  HMODULE module = LoadLibraryExW(path.c_str(), nullptr,
                                  LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (!module) {
    error =
        "cannot load " + win32::Narrow(path) + " (error " + std::to_string(GetLastError()) + ")";
    return nullptr;
  }
  auto function = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
  if (!function) error = std::string("the loader library has no ") + name;
  return function;
}

}  // namespace

Result<void> LoadLoader() {
  std::string error;
  if (!LoaderExport<BrowserVersionFunction>("GetAvailableCoreWebView2BrowserVersionString",
                                            error) ||
      !LoaderExport<CreateEnvironmentFunction>("CreateCoreWebView2EnvironmentWithOptions", error)) {
    return Fail(error);
  }
  return {};
}

Result<std::string> AvailableBrowserVersion() {
  std::string error;
  auto version_of =
      LoaderExport<BrowserVersionFunction>("GetAvailableCoreWebView2BrowserVersionString", error);
  if (!version_of) return Fail(error);
  // No folder: the loader's own search, which honours the WEBVIEW2_*
  // variables and per-user policies only where the process is not elevated.
  // A folder handed over here would be honoured even there.
  LPWSTR version = nullptr;
  HRESULT result = version_of(nullptr, &version);
  std::string text = win32::TakeCoTaskString(version);
  if (FAILED(result)) return Fail("no web view runtime: " + win32::HresultText(result));
  if (text.empty()) return Fail("no web view runtime is installed");
  return text;
}

HRESULT CreateEnvironment(const wchar_t* user_data_folder, ICoreWebView2EnvironmentOptions* options,
                          ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  if (!handler) return E_POINTER;
  std::string error;
  auto create =
      LoaderExport<CreateEnvironmentFunction>("CreateCoreWebView2EnvironmentWithOptions", error);
  if (!create) return HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
  return create(nullptr, user_data_folder, options, handler);
}

}  // namespace pavo::webview2
