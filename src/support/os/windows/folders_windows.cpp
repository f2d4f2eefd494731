// The process's folders, read from Win32 directly: std::filesystem would do
// the same but links the locale machinery into the program, and its narrow
// paths are in the ANSI code page rather than UTF-8.
#include <windows.h>

#include <string>

#include "support/os/system.h"
#include "support/os/windows/error_text.h"
#include "support/os/windows/wide_text.h"

namespace pavo::os {

std::optional<std::string> TemporaryDirectory() {
  std::wstring folder(MAX_PATH + 1, L'\0');
  DWORD length = GetTempPathW(static_cast<DWORD>(folder.size()), folder.data());
  if (length == 0 || length > folder.size()) return std::nullopt;
  folder.resize(length);
  // GetTempPathW ends the folder with a separator; the other folders do not.
  while (folder.size() > 3 && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
  DWORD attributes = GetFileAttributesW(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return std::nullopt;
  }
  return win32::Narrow(folder);
}

Result<std::string> CurrentDirectory() {
  DWORD needed = GetCurrentDirectoryW(0, nullptr);
  if (needed == 0) return Fail(win32::SystemErrorText(GetLastError()));
  std::wstring folder(needed, L'\0');
  DWORD length = GetCurrentDirectoryW(needed, folder.data());
  if (length == 0 || length >= needed) return Fail(win32::SystemErrorText(GetLastError()));
  folder.resize(length);
  return win32::Narrow(folder);
}

}  // namespace pavo::os
