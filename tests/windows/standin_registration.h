// The runtime stand-in installed as a user's machine has a runtime: the
// loader's search for an installed runtime reads the value EBWebView of the
// runtime's ClientState key (per user here), which names the version folder
// holding EBWebView\x64\EmbeddedBrowserWebView.dll. Nothing names a browser
// folder to the loader.
#pragma once

#include <windows.h>

#include <string>

#include "support/os/windows/wide_text.h"

namespace pavo::win32::testing {

inline constexpr wchar_t kRuntimeClientStateKey[] =
    L"Software\\Microsoft\\EdgeUpdate\\ClientState\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";

// The build gives Unix paths; Wine maps the Unix root to a drive, and the
// full path names that drive.
inline std::wstring WindowsPath(const char* unix_path) {
  std::wstring wide = Widen(unix_path);
  wchar_t full[MAX_PATH] = {};
  DWORD length = GetFullPathNameW(wide.c_str(), MAX_PATH, full, nullptr);
  return length && length < MAX_PATH ? std::wstring(full, length) : wide;
}

// A file of the build tree, given by its path relative to the folder of this
// test executable (the build compiles relative paths in, so that every clone
// compiles the same text and the compiler cache serves them all).
inline std::wstring BuildTreePath(const char* relative) {
  wchar_t module[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameW(nullptr, module, MAX_PATH);
  std::wstring folder(module, length < MAX_PATH ? length : 0);
  folder.erase(folder.find_last_of(L"\\/") + 1);
  return WindowsPath((Narrow(folder) + relative).c_str());
}

// A log file for the stand-in in the temporary folder, named after `name`
// and this process, removed if an earlier run left it.
inline std::wstring FreshStandinLog(const wchar_t* name) {
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  std::wstring path =
      std::wstring(temp) + name + L"-" + std::to_wstring(GetCurrentProcessId()) + L".log";
  DeleteFileW(path.c_str());
  return path;
}

// Registers the stand-in's version folder for as long as it lives.
class InstalledStandin {
 public:
  explicit InstalledStandin(const std::wstring& version_folder) {
    const auto bytes = static_cast<DWORD>((version_folder.size() + 1) * sizeof(wchar_t));
    registered_ = RegSetKeyValueW(HKEY_CURRENT_USER, kRuntimeClientStateKey, L"EBWebView", REG_SZ,
                                  version_folder.c_str(), bytes) == ERROR_SUCCESS;
  }
  ~InstalledStandin() {
    if (registered_) RegDeleteKeyValueW(HKEY_CURRENT_USER, kRuntimeClientStateKey, L"EBWebView");
  }
  InstalledStandin(const InstalledStandin&) = delete;
  InstalledStandin& operator=(const InstalledStandin&) = delete;

  bool registered() const { return registered_; }

 private:
  bool registered_ = false;
};

}  // namespace pavo::win32::testing
