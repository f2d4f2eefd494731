// A test program that runs the real start-up sequence with a minimal window
// host of its own: each window is a plain top-level window holding a
// Win32Webview. Under Wine it meets either no runtime (the missing-runtime
// notice, then the fatal path) or the runtime stand-in.
#include <windows.h>
#include <ole2.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "app/startup.h"
#include "host/host.h"
#include "host/win32/webview.h"
#include "host/win32/webview2/runtime_loader.h"
#include "support/os/windows/wide_text.h"

namespace pavo {
namespace {

constexpr wchar_t kWindowClass[] = L"Pavo Test Window";

// What the window learns from its web view goes to the stand-in's log, so
// that a test sees both sides in one order.
void Note(const std::string& line) {
  char path[4096];
  // The call returns the length without the terminator, 0 when the variable is unset, and the
  // needed size when the buffer is too small. A length of 4096 or more therefore means that path
  // holds no usable text.
  DWORD length = GetEnvironmentVariableA("PAVO_STANDIN_LOG", path, sizeof(path));
  if (length == 0 || length >= sizeof(path)) return;
  // Opened in append mode and closed again for every line, so each note lands after whatever the
  // other writer has put in the file by then.
  if (FILE* file = std::fopen(path, "ab")) {
    std::fprintf(file, "%s\n", line.c_str());
    std::fclose(file);
  }
}

// Destroying any window of this class ends the message loop, even while other windows are open.
LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProcW(window, message, wparam, lparam);
}

// The environment must be handed over before a window opens, because OpenWindow copies the pointer
// held at that moment into the web view's parameters.
class DriverHost final : public Host {
 public:
  // The runtime is looked up once, so every window of this host gets the same answer.
  DriverHost() : runtime_present_(webview2::AvailableBrowserVersion().ok()) {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof(window_class);
    window_class.lpfnWndProc = WindowProcedure;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    window_class.lpszClassName = kWindowClass;
    RegisterClassExW(&window_class);
  }

  const PlatformFacts& platform() const override { return platform_; }
  void UseWebviewEnvironment(std::shared_ptr<const WebviewEnvironment> environment) override {
    environment_ = std::move(environment);
  }

  Result<void> OpenWindow(const WindowSettings& settings, const RgbaImageView&) override {
    const DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
    // The settings give the inner size. AdjustWindowRectEx grows the rectangle outwards and can
    // make left and top negative, hence the subtractions below: borders of 8 and a top of 31 turn
    // 800 by 600 into (-8, -31, 808, 608), a window of 816 by 639.
    RECT frame{0, 0, static_cast<LONG>(settings.width), static_cast<LONG>(settings.height)};
    AdjustWindowRectEx(&frame, style, FALSE, 0);
    HWND window =
        CreateWindowExW(0, kWindowClass, win32::Widen(settings.title).c_str(), style, CW_USEDEFAULT,
                        CW_USEDEFAULT, frame.right - frame.left, frame.bottom - frame.top, nullptr,
                        nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!window) return Fail("CreateWindowExW failed");
    win32::Win32WebviewParams params;
    params.parent = window;
    params.window_label = settings.label;
    params.settings = settings;
    params.runtime_present = runtime_present_;
    params.environment = environment_;
    params.full_screen_changed = [](bool full_screen) {
      Note(std::string("host.full_screen ") + (full_screen ? "1" : "0"));
    };
    params.focus_changed = [](bool focused) {
      Note(std::string("host.focus ") + (focused ? "1" : "0"));
    };
    auto content = win32::Win32Webview::Create(std::move(params));
    // The window is not in windows_ yet, so nothing else would destroy it. Its WM_DESTROY also
    // posts the quit message.
    if (!content) {
      ::DestroyWindow(window);
      return Fail(content.error());
    }
    windows_[settings.label] = Hosted{window, std::move(content.value())};
    return {};
  }

  void DestroyWindow(const std::string& label) override {
    auto found = windows_.find(label);
    if (found == windows_.end()) return;
    HWND window = found->second.window;
    // Erasing first takes down the web view while its parent window still exists. The handle was
    // copied out because the iterator is invalid from here on.
    windows_.erase(found);
    ::DestroyWindow(window);
  }

  int Run(HostDelegate& delegate) override {
    // Runs before the first message is fetched; whatever it posts to this thread waits in the
    // queue until the loop starts.
    delegate.OnReady();
    MSG message{};
    // GetMessageW gives 0 for WM_QUIT and -1 for an error, and both end the loop.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    return static_cast<int>(message.wParam);
  }

 private:
  // Owns the web view but not the window: dropping an entry leaves the window for DestroyWindow to
  // end.
  struct Hosted {
    HWND window = nullptr;
    std::unique_ptr<win32::Win32Webview> content;
  };

  const PlatformFacts platform_ = PlatformFacts::Windows();
  const bool runtime_present_;
  std::shared_ptr<const WebviewEnvironment> environment_;
  // Declared after environment_, so the web views are destroyed before the host lets go of its
  // environment.
  std::map<std::string, Hosted> windows_;
};

}  // namespace
}  // namespace pavo

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  // Puts this thread into a single-threaded apartment with OLE set up, which WebView2 and drag and
  // drop need before any window or web view is made.
  OleInitialize(nullptr);
  pavo::StartupOptions options;
  options.start_url = PAVO_START_URL;
  options.platform = pavo::PlatformFacts::Windows();
  options.create_host = []() -> pavo::Result<std::unique_ptr<pavo::Host>> {
    return std::unique_ptr<pavo::Host>(std::make_unique<pavo::DriverHost>());
  };
  // Ends the process with the application's code. Static objects are still destroyed, locals such
  // as options are not.
  std::exit(pavo::RunApplication(options));
}
