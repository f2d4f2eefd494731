#include "host/win32/webview_missing_runtime.h"

#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

namespace pavo::win32 {
namespace {

HRESULT CALLBACK OnDialogNotification(HWND, UINT notification, WPARAM, LPARAM lparam, LONG_PTR) {
  if (notification == TDN_HYPERLINK_CLICKED) {
    ShellExecuteW(nullptr, nullptr, reinterpret_cast<LPCWSTR>(lparam), nullptr, nullptr,
                  SW_SHOWNORMAL);
  }
  return S_OK;
}

void ShowErrorDialog(const std::wstring& text) {
  TASKDIALOGCONFIG config{};
  config.cbSize = sizeof(config);
  config.hwndParent = nullptr;
  config.dwFlags = TDF_ENABLE_HYPERLINKS | TDF_ALLOW_DIALOG_CANCELLATION;
  config.dwCommonButtons = TDCBF_OK_BUTTON;
  config.pszWindowTitle = L"Error";
  config.pszMainIcon = TD_ERROR_ICON;
  config.pszContent = text.c_str();
  config.pfCallback = OnDialogNotification;
  int button = 0;
  TaskDialogIndirect(&config, &button, nullptr, nullptr);
}

}  // namespace

std::wstring MissingRuntimeText() {
  const std::wstring url = kRuntimeDownloadUrl;
  return L"Could not find the WebView2 Runtime.\n\n"
         L"Make sure it is installed or download it from <A href=\"" +
         url + L"\">" + url +
         L"</A>\n\n"
         L"You may have it installed on another user account, but it is not available for this "
         L"one.\n";
}

void ShowMissingRuntimeDialog() { ShowErrorDialog(MissingRuntimeText()); }

std::wstring IncompleteInstallationText() {
  return L"Pavo's installation is incomplete: WebView2Loader.dll is missing from its folder or "
         L"cannot be loaded.\n\nRepair or reinstall Pavo.\n";
}

void ShowIncompleteInstallationDialog() { ShowErrorDialog(IncompleteInstallationText()); }

}  // namespace pavo::win32
