// The process's folders, read from Win32 directly: std::filesystem would do
// the same but links the locale machinery into the program, and its narrow
// paths are in the ANSI code page rather than UTF-8.
#include <windows.h>

#include <string>

#include "support/os/system.h"

namespace pavo::os {
namespace {

std::string Utf8(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int length = static_cast<int>(wide.size());
  int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, out.data(), size, nullptr, nullptr);
  return out;
}

std::string SystemErrorText(DWORD code) { return "system error " + std::to_string(code); }

}  // namespace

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
  return Utf8(folder);
}

Result<std::string> CurrentDirectory() {
  DWORD needed = GetCurrentDirectoryW(0, nullptr);
  if (needed == 0) return Fail(SystemErrorText(GetLastError()));
  std::wstring folder(needed, L'\0');
  DWORD length = GetCurrentDirectoryW(needed, folder.data());
  if (length == 0 || length >= needed) return Fail(SystemErrorText(GetLastError()));
  folder.resize(length);
  return Utf8(folder);
}

}  // namespace pavo::os
