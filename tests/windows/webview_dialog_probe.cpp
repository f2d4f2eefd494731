// A test helper run beside the program under Wine: waits for the top-level
// window titled "Error", says whether the program's window titled "Pavo" is
// shown beside it, prints the dialog's child windows (class and text, one
// per line), then presses Return in it. Exits 1 when no such dialog appears.
//   webview_dialog_probe [seconds [close-main | title button]]
// With "close-main" it first closes the program's window, as a user may
// while the dialog is up. With a title and a button, it waits for a dialog
// (not the program's main window, which may carry the same title) and
// clicks the button with that text instead.
#include <windows.h>

#include <cstdio>
#include <string>

#include "support/os/windows/wide_text.h"

namespace {

using pavo::win32::Narrow;

std::string Escape(const std::string& text) {
  std::string escaped;
  for (char c : text) {
    if (c == '\n')
      escaped += "\\n";
    else if (c == '\r')
      escaped += "\\r";
    else if (c == '\\')
      escaped += "\\\\";
    else
      escaped += c;
  }
  return escaped;
}

std::wstring Text(HWND window) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(
      static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

BOOL CALLBACK PrintChild(HWND child, LPARAM) {
  wchar_t name[256] = {};
  GetClassNameW(child, name, 256);
  std::printf("child %s %s\n", Narrow(name).c_str(), Escape(Narrow(Text(child))).c_str());
  return TRUE;
}

BOOL CALLBACK CountButtons(HWND child, LPARAM count) {
  wchar_t name[256] = {};
  GetClassNameW(child, name, 256);
  if (std::wstring(name) == L"Button") ++*reinterpret_cast<int*>(count);
  return TRUE;
}

// The dialog's window exists before its controls do; wait until it is shown
// with its button, so the listing below is complete.
void WaitForControls(HWND dialog, int seconds) {
  for (int i = 0; i < seconds * 10 && IsWindow(dialog); ++i) {
    int buttons = 0;
    EnumChildWindows(dialog, CountButtons, reinterpret_cast<LPARAM>(&buttons));
    if (buttons > 0 && IsWindowVisible(dialog)) break;
    Sleep(100);
  }
  Sleep(200);
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 30;
  const bool close_main = argc == 3 && std::string(argv[2]) == "close-main";
  const std::wstring title = argc > 3 ? pavo::win32::Widen(argv[2]) : L"Error";
  const std::wstring button = argc > 3 ? pavo::win32::Widen(argv[3]) : L"";
  // The system's dialog class.
  const wchar_t* dialog_class = button.empty() ? nullptr : L"#32770";
  HWND dialog = nullptr;
  for (int i = 0; i < seconds * 10 && !dialog; ++i) {
    dialog = FindWindowW(dialog_class, title.c_str());
    if (!dialog) Sleep(100);
  }
  if (!dialog) {
    std::printf("no window titled %s\n", Narrow(title).c_str());
    return 1;
  }
  WaitForControls(dialog, seconds);
  wchar_t name[256] = {};
  GetClassNameW(dialog, name, 256);
  std::printf("dialog %s\n", Narrow(name).c_str());
  EnumChildWindows(dialog, PrintChild, 0);
  HWND main_window = FindWindowW(L"Shell Window", L"Pavo");
  std::printf("main window %s\n",
              main_window && IsWindowVisible(main_window) ? "shown" : "not shown");
  if (close_main && main_window) {
    PostMessageW(main_window, WM_CLOSE, 0, 0);
    for (int i = 0; i < 50 && IsWindow(main_window); ++i) Sleep(100);
    std::printf("main window %s\n", IsWindow(main_window) ? "stayed" : "closed");
  }
  std::fflush(stdout);
  if (!button.empty()) {
    HWND target = FindWindowExW(dialog, nullptr, L"Button", button.c_str());
    if (!target) {
      std::printf("no button %s\n", Narrow(button).c_str());
      return 1;
    }
    PostMessageW(target, BM_CLICK, 0, 0);
    for (int i = 0; i < seconds * 10 && IsWindow(dialog); ++i) Sleep(100);
    std::printf(IsWindow(dialog) ? "the dialog stayed open\n" : "closed\n");
    return IsWindow(dialog) ? 2 : 0;
  }
  // Return goes to the control with the focus, as a key press would; it is
  // pressed again while the dialog is still there (its modal loop may not
  // have been running yet).
  for (int attempt = 0; attempt < 50 && IsWindow(dialog); ++attempt) {
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    HWND target =
        GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &info) && info.hwndFocus
            ? info.hwndFocus
            : dialog;
    PostMessageW(target, WM_KEYDOWN, VK_RETURN, 0x001C0001);
    PostMessageW(target, WM_KEYUP, VK_RETURN, 0xC01C0001);
    for (int i = 0; i < 10 && IsWindow(dialog); ++i) Sleep(100);
  }
  if (IsWindow(dialog)) {
    std::printf("the dialog stayed open\n");
    return 2;
  }
  std::printf("closed\n");
  return 0;
}
