#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "context/shell_config.h"
#include "host/win32/window.h"
#include "message_pump.h"

namespace pavo::win32 {
namespace {

using testing::PumpMessages;

// The product's main window. No web view opens here, so its start URL plays no part.
WindowSettings MainWindowSettings() { return pavo::MainWindowSettings("about:blank"); }

PhysicalSize ClientSizeOf(HWND window) {
  RECT client{};
  GetClientRect(window, &client);
  return {static_cast<std::uint32_t>(client.right), static_cast<std::uint32_t>(client.bottom)};
}

class Win32WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto loop = MessageWindow::Create();
    ASSERT_TRUE(loop.ok()) << loop.error();
    loop_ = std::move(loop.value());
  }

  std::shared_ptr<Win32ShellWindow> Open(const WindowSettings& settings) {
    auto window = Win32ShellWindow::Create(
        {settings, DefaultWindowIcon(), nullptr, *loop_, [this](const WindowEvent& event) {
           events_.push_back(event);
           return decision_;
         }});
    EXPECT_TRUE(window.ok()) << window.error();
    PumpMessages();
    return window.ok() ? window.value() : nullptr;
  }

  std::optional<WindowEvent> Last(WindowEvent::Kind kind) const {
    auto it = std::find_if(events_.rbegin(), events_.rend(),
                           [kind](const WindowEvent& event) { return event.kind == kind; });
    if (it == events_.rend()) return std::nullopt;
    return *it;
  }

  std::unique_ptr<MessageWindow> loop_;
  std::vector<WindowEvent> events_;
  CloseDecision decision_ = CloseDecision::kClose;
};

TEST_F(Win32WindowTest, OpensShownWithItsClientAreaClassStylesAndIcon) {
  WindowSettings settings = MainWindowSettings();
  auto window = Open(settings);
  ASSERT_TRUE(window);
  HWND handle = window->handle();
  EXPECT_TRUE(IsWindowVisible(handle));
  EXPECT_EQ(ClientSizeOf(handle), RequestedInnerSize(settings, window->scale_factor()));

  wchar_t class_name[64] = {};
  GetClassNameW(handle, class_name, 64);
  EXPECT_STREQ(class_name, L"Shell Window");
  EXPECT_EQ(GetClassLongPtrW(handle, GCL_STYLE), ULONG_PTR{CS_HREDRAW | CS_VREDRAW | CS_OWNDC});
  EXPECT_EQ(GetClassLongPtrW(handle, GCLP_HICON), ULONG_PTR{0});
  EXPECT_EQ(GetClassLongPtrW(handle, GCLP_HCURSOR), ULONG_PTR{0});
  EXPECT_EQ(GetClassLongPtrW(handle, GCLP_HBRBACKGROUND), ULONG_PTR{0});

  wchar_t title[16] = {};
  GetWindowTextW(handle, title, 16);
  EXPECT_STREQ(title, L"Pavo");
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(handle, GWL_STYLE));
  const auto ex_style = static_cast<DWORD>(GetWindowLongPtrW(handle, GWL_EXSTYLE));
  const DWORD expected_style = WS_CAPTION | WS_SYSMENU | WS_CLIPSIBLINGS | WS_SIZEBOX |
                               WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_VISIBLE;
  EXPECT_EQ(style & expected_style, expected_style);
  const DWORD expected_ex = WS_EX_WINDOWEDGE | WS_EX_ACCEPTFILES | WS_EX_APPWINDOW;
  EXPECT_EQ(ex_style & expected_ex, expected_ex);
  EXPECT_EQ(ex_style & WS_EX_TOPMOST, 0u);

  EXPECT_NE(SendMessageW(handle, WM_GETICON, ICON_SMALL, 0), 0);
  EXPECT_EQ(SendMessageW(handle, WM_GETICON, ICON_BIG, 0), 0);
  EXPECT_TRUE(Last(WindowEvent::Kind::kResized).has_value());
}

TEST_F(Win32WindowTest, HiddenWindowWithItsOwnClassName) {
  WindowSettings settings = MainWindowSettings();
  settings.visible = false;
  settings.window_classname = "Pavo Test Class";
  auto window = Open(settings);
  ASSERT_TRUE(window);
  EXPECT_FALSE(IsWindowVisible(window->handle()));
  wchar_t class_name[64] = {};
  GetClassNameW(window->handle(), class_name, 64);
  EXPECT_STREQ(class_name, L"Pavo Test Class");
}

TEST_F(Win32WindowTest, ClientAreaNeverShrinksBelowTheMinimum) {
  WindowSettings settings = MainWindowSettings();
  auto window = Open(settings);
  ASSERT_TRUE(window);
  SetWindowPos(window->handle(), nullptr, 0, 0, 100, 100, SWP_NOMOVE | SWP_NOZORDER);
  PumpMessages();
  PhysicalSize minimum = *InnerSizeLimits(settings, window->scale_factor()).min;
  EXPECT_EQ(ClientSizeOf(window->handle()), minimum);
  auto resized = Last(WindowEvent::Kind::kResized);
  ASSERT_TRUE(resized.has_value());
  EXPECT_EQ(resized->width, minimum.width);
  EXPECT_EQ(resized->height, minimum.height);
}

TEST_F(Win32WindowTest, MovesAreReportedWithTheOuterPosition) {
  auto window = Open(MainWindowSettings());
  ASSERT_TRUE(window);
  SetWindowPos(window->handle(), nullptr, 50, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  PumpMessages();
  auto moved = Last(WindowEvent::Kind::kMoved);
  ASSERT_TRUE(moved.has_value());
  EXPECT_EQ(moved->window_label, "main");
  EXPECT_EQ(moved->x, 50);
  EXPECT_EQ(moved->y, 60);
}

TEST_F(Win32WindowTest, CloseRequestsAreDecidedByTheApplication) {
  auto window = Open(MainWindowSettings());
  ASSERT_TRUE(window);
  HWND handle = window->handle();

  decision_ = CloseDecision::kKeepOpen;
  SendMessageW(handle, WM_CLOSE, 0, 0);
  EXPECT_TRUE(Last(WindowEvent::Kind::kCloseRequested).has_value());
  EXPECT_FALSE(Last(WindowEvent::Kind::kDestroyed).has_value());
  EXPECT_TRUE(IsWindow(handle));

  decision_ = CloseDecision::kClose;
  SendMessageW(handle, WM_CLOSE, 0, 0);
  EXPECT_TRUE(Last(WindowEvent::Kind::kDestroyed).has_value());
  EXPECT_FALSE(IsWindow(handle));
  EXPECT_EQ(window->handle(), nullptr);
}

// The window is the UI thread's alone; the window control and the host
// post work from elsewhere (their own suites show it).
TEST_F(Win32WindowTest, ChangesOffTheUiThreadEndTheProcess) {
  auto window = Open(MainWindowSettings());
  ASSERT_TRUE(window);
  EXPECT_DEATH(std::thread([&] { window->SetAlwaysOnTop(true); }).join(),
               "a window was changed off the UI thread");
}

TEST_F(Win32WindowTest, FlagsFollowMaximizeAndTheUsersRestore) {
  auto window = Open(MainWindowSettings());
  ASSERT_TRUE(window);
  window->SetMaximized(true);
  EXPECT_TRUE(IsZoomed(window->handle()));
  EXPECT_TRUE(window->flags().maximized);
  ShowWindow(window->handle(), SW_RESTORE);  // as the title bar's button does
  EXPECT_FALSE(IsZoomed(window->handle()));
  EXPECT_FALSE(window->flags().maximized);
}

TEST_F(Win32WindowTest, FullScreenCoversTheMonitorAndComesBack) {
  auto window = Open(MainWindowSettings());
  ASSERT_TRUE(window);
  HWND handle = window->handle();
  RECT windowed{};
  GetWindowRect(handle, &windowed);

  window->SetFullscreen(true);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromWindow(handle, MONITOR_DEFAULTTONEAREST), &monitor);
  RECT full{};
  GetWindowRect(handle, &full);
  EXPECT_TRUE(EqualRect(&full, &monitor.rcMonitor));
  EXPECT_EQ(GetWindowLongPtrW(handle, GWL_STYLE) & WS_CAPTION, 0);

  window->SetFullscreen(false);
  RECT back{};
  GetWindowRect(handle, &back);
  EXPECT_TRUE(EqualRect(&back, &windowed));
  EXPECT_EQ(GetWindowLongPtrW(handle, GWL_STYLE) & WS_CAPTION, WS_CAPTION);
}

TEST_F(Win32WindowTest, ClosableGreysTheCloseItem) {
  auto window = Open(MainWindowSettings());
  ASSERT_TRUE(window);
  HMENU menu = GetSystemMenu(window->handle(), FALSE);
  EXPECT_EQ(GetMenuState(menu, SC_CLOSE, MF_BYCOMMAND) & MF_GRAYED, 0u);
  window->SetClosable(false);
  EXPECT_EQ(GetMenuState(menu, SC_CLOSE, MF_BYCOMMAND) & MF_GRAYED, static_cast<UINT>(MF_GRAYED));
  EXPECT_FALSE(window->flags().closable);
}

TEST_F(Win32WindowTest, ScaleChangeKeepsTheLogicalInnerSize) {
  // Without a frame the client area is the whole window at any DPI.
  WindowSettings settings;
  settings.width = 600;
  settings.height = 400;
  settings.decorations = false;
  settings.shadow = false;
  auto window = Open(settings);
  ASSERT_TRUE(window);
  const double before = window->scale_factor();
  const UINT dpi = static_cast<UINT>(before * 96 * 1.5);
  RECT suggested{10, 10, 20, 20};
  SendMessageW(window->handle(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
               reinterpret_cast<LPARAM>(&suggested));

  auto changed = Last(WindowEvent::Kind::kScaleChanged);
  ASSERT_TRUE(changed.has_value());
  EXPECT_DOUBLE_EQ(changed->scale_factor, before * 1.5);
  EXPECT_DOUBLE_EQ(window->scale_factor(), before * 1.5);
  PhysicalSize expected{ToPhysicalLength(600, before * 1.5), ToPhysicalLength(400, before * 1.5)};
  EXPECT_EQ(ClientSizeOf(window->handle()), expected);
  EXPECT_EQ(changed->width, expected.width);
  EXPECT_EQ(changed->height, expected.height);
}

TEST_F(Win32WindowTest, ConfiguredThemeWinsAndCanBeChanged) {
  WindowSettings settings = MainWindowSettings();
  settings.theme = Theme::kDark;
  auto window = Open(settings);
  ASSERT_TRUE(window);
  EXPECT_EQ(window->theme(), Theme::kDark);
  window->SetTheme(Theme::kLight);
  EXPECT_EQ(window->theme(), Theme::kLight);
}

}  // namespace
}  // namespace pavo::win32
