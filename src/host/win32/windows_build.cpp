#include "host/win32/windows_build.h"

#include <windows.h>

#include "host/win32/unique_handle.h"

namespace pavo::win32 {

std::uint32_t WindowsBuildNumber() {
  using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
  static const std::uint32_t build = [] {
    auto get_version =
        LookUpExport<RtlGetVersionFn>(GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion");
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof info;
    if (!get_version || get_version(&info) != 0) return std::uint32_t{0};
    return static_cast<std::uint32_t>(info.dwBuildNumber);
  }();
  return build;
}

}  // namespace pavo::win32
