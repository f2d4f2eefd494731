// The notices shown instead of a web view: no runtime is installed, or the
// program's own folder lacks a loadable loader library.
#pragma once

#include <string>

namespace pavo::win32 {

inline constexpr wchar_t kRuntimeDownloadUrl[] =
    L"https://developer.microsoft.com/en-us/microsoft-edge/webview2/";

// The dialog's content text, hyperlink markup included.
std::wstring MissingRuntimeText();

// Shows the task dialog (no owner, title "Error", error icon, one OK button)
// and returns once it is closed. Clicking the link opens it in the browser.
void ShowMissingRuntimeDialog();

// The text of the notice for a program folder without a loadable loader: a
// runtime may well be installed, so the user is sent to repair Pavo instead.
std::wstring IncompleteInstallationText();

// The same kind of dialog with that text.
void ShowIncompleteInstallationDialog();

}  // namespace pavo::win32
