#include "host/win32/webview_user_data_folder.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include "support/os/windows/wide_text.h"

namespace pavo::win32 {

Result<std::wstring> UserDataFolder(const WindowSettings& settings,
                                    const std::string& application_identifier) {
  if (settings.data_directory) return Widen(*settings.data_directory);
  PWSTR local_app_data = nullptr;
  HRESULT result = SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &local_app_data);
  if (FAILED(result) || !local_app_data) {
    if (local_app_data) CoTaskMemFree(local_app_data);
    return Fail("the local application data folder is unknown (HRESULT " +
                std::to_string(static_cast<unsigned long>(result)) + ")");
  }
  std::wstring folder = local_app_data;
  CoTaskMemFree(local_app_data);
  return folder + L"\\" + Widen(application_identifier);
}

}  // namespace pavo::win32
