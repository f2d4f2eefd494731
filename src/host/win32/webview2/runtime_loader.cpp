#include "host/win32/webview2/runtime_loader.h"

#include <optional>

#include "support/os/windows/error_text.h"
#include "support/os/windows/wide_text.h"

namespace pavo::webview2 {
namespace {

// The signatures are the SDK's own declarations.
using CreateEnvironmentFunction = decltype(&::CreateCoreWebView2EnvironmentWithOptions);
using BrowserVersionFunction = decltype(&::GetAvailableCoreWebView2BrowserVersionString);

constexpr wchar_t kBrowserFolderVariable[] = L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER";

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

// The loader reads this variable itself (it overrides the folder argument).
// Its value is also handed over as the argument because under Wine every
// lookup the loader makes without one (the variable, the policies, the
// installed runtimes) ends in ERROR_FILE_NOT_FOUND; with the same folder
// named outright it goes on to the runtime. Empty means the installed runtime.
std::optional<std::wstring> BrowserFolderOverride() {
  DWORD size = GetEnvironmentVariableW(kBrowserFolderVariable, nullptr, 0);
  if (size <= 1) return std::nullopt;
  std::wstring value(size, L'\0');
  size = GetEnvironmentVariableW(kBrowserFolderVariable, value.data(), size);
  value.resize(size);
  return value;
}

const wchar_t* OrNull(const std::optional<std::wstring>& text) {
  return text ? text->c_str() : nullptr;
}

}  // namespace

Result<std::string> AvailableBrowserVersion() {
  std::string error;
  auto version_of =
      LoaderExport<BrowserVersionFunction>("GetAvailableCoreWebView2BrowserVersionString", error);
  if (!version_of) return Fail(error);
  const auto folder = BrowserFolderOverride();
  LPWSTR version = nullptr;
  HRESULT result = version_of(OrNull(folder), &version);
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
  const auto folder = BrowserFolderOverride();
  return create(OrNull(folder), user_data_folder, options, handler);
}

}  // namespace pavo::webview2
