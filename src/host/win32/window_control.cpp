/*
 * Each public call wraps its work in a closure that OnUiThreadLater posts to the host's loop.
 * There the label is looked up afresh, so a window that went away in the meantime gives an error
 * reply. Changes arrive as variants, and a visitor turns them into calls on the shell window,
 * which tracks its own flags, or on Win32 directly. The host pointer is the state shared between
 * threads: the mutex guards it, and once Detach has cleared it, work still in the queue fails
 * without touching the host.
 */
#include "host/win32/window_control.h"

#include <shobjidl.h>

#include <algorithm>
#include <cmath>

#include "host/win32/dpi.h"
#include "host/win32/host.h"
#include "host/win32/webview2/com_ptr.h"
#include "host/win32/webview_container.h"
#include "host/win32/webview_runtime_control.h"
#include "host/win32/window_geometry.h"
#include "support/os/windows/error_text.h"
#include "support/os/windows/wide_text.h"

namespace pavo::win32 {
namespace {

Error NoWindow() { return Fail("window not found"); }
Error NoWebview() { return Fail("webview not found"); }
// The web view is there but has no browser at the moment: the page closed
// it, or it is being created again after the browser exited. A failure of
// the moment, not a command the platform lacks.
Error NoBrowser() { return Fail("the webview has no browser at the moment"); }

// Rounds to the nearest pixel, halves away from zero: 101 logical at scale 1.5 is 151.5 and gives
// 152, and -101 gives -152. A physical value is only rounded; the scale does not touch it.
std::int32_t ToPixels(double value, bool logical, double scale) {
  return static_cast<std::int32_t>(std::lround(logical ? value * scale : value));
}
// The way back keeps the fraction: 300 physical pixels at scale 1.5 are 200 logical ones, and 100
// are 66.67.
double ToLogical(double value, bool logical, double scale) {
  return logical ? value : value / scale;
}
// An inverted rectangle counts as empty. The clamp has to come before the cast, since a negative
// difference would turn into a huge unsigned length.
pavo::PhysicalSize SizeOf(const RECT& rect) {
  return {static_cast<std::uint32_t>(std::max<LONG>(0, rect.right - rect.left)),
          static_cast<std::uint32_t>(std::max<LONG>(0, rect.bottom - rect.top))};
}

// The pointer's screen position while its primary button is down: a move or
// resize follows the button the page saw pressed.
Result<POINT> PressedPointer() {
  // GetAsyncKeyState knows the physical buttons, not their roles, so with swapped buttons the
  // primary one is the right button.
  const int primary = GetSystemMetrics(SM_SWAPBUTTON) ? VK_RBUTTON : VK_LBUTTON;
  // The top bit tells that the button is down at this moment; the other bits do not say so and are
  // masked off.
  if (!(GetAsyncKeyState(primary) & 0x8000)) {
    return Fail("the primary mouse button is not pressed");
  }
  POINT cursor{};
  if (!GetCursorPos(&cursor)) return Fail("the window has no pointer");
  return cursor;
}

// Hands the pointer to the system's own move or resize loop.
Result<void> StartSystemDrag(HWND window, WPARAM hit) {
  PAVO_ASSIGN_OR_RETURN(const POINT pointer, PressedPointer());
  // The press may have left the mouse captured by a window of this thread. The system's loop takes
  // the capture itself, so it is given up first.
  ReleaseCapture();
  // Posted rather than sent: the system's loop runs until the button is released, and sending
  // would hold back the reply until then. Success therefore means that the drag was requested, not
  // that it is over. Each coordinate travels in 16 bits, so -5 on a monitor left of the primary
  // one goes as 0xFFFB and is read back as signed.
  PostMessageW(window, WM_NCLBUTTONDOWN, hit, MAKELPARAM(pointer.x, pointer.y));
  return {};
}

WPARAM HitOf(ResizeEdge edge) {
  switch (edge) {
    case ResizeEdge::kEast: return HTRIGHT;
    case ResizeEdge::kNorth: return HTTOP;
    case ResizeEdge::kNorthEast: return HTTOPRIGHT;
    case ResizeEdge::kNorthWest: return HTTOPLEFT;
    case ResizeEdge::kSouth: return HTBOTTOM;
    case ResizeEdge::kSouthEast: return HTBOTTOMRIGHT;
    case ResizeEdge::kSouthWest: return HTBOTTOMLEFT;
    case ResizeEdge::kWest: return HTLEFT;
  }
  // A value with no case above is treated as the south-east corner.
  return HTBOTTOMRIGHT;
}

// The buffer has one character more than the reported length, for the terminator. GetWindowTextW
// returns the count it copied without the terminator, so the resize cuts that off; an empty title
// starts with a buffer of one and ends with none.
std::string TitleOf(HWND window) {
  std::wstring title(static_cast<std::size_t>(std::max(0, GetWindowTextLengthW(window))) + 1,
                     L'\0');
  title.resize(static_cast<std::size_t>(
      GetWindowTextW(window, title.data(), static_cast<int>(title.size()))));
  return Narrow(title);
}

// Combines two sources: the flags the shell window tracks, and what the system says of the native
// window right now. The caller must have checked that the handle is not null.
WindowState StateOf(const Win32ShellWindow& native) {
  HWND window = native.handle();
  const WindowFlags flags = native.flags();
  WindowState state;
  state.title = TitleOf(window);
  state.scale_factor = native.scale_factor();
  state.theme = native.theme();
  RECT client{}, outer{};
  GetClientRect(window, &client);
  GetWindowRect(window, &outer);
  // GetClientRect gives a rectangle that starts at 0,0, so the inner position comes from mapping
  // the client origin to the screen.
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  state.inner_position = {origin.x, origin.y};
  state.inner_size = SizeOf(client);
  state.outer_position = {outer.left, outer.top};
  state.outer_size = SizeOf(outer);
  state.fullscreen = flags.fullscreen;
  state.minimized = IsIconic(window);
  // A window can keep the system's maximized style while it is full screen; it is then reported as
  // full screen only.
  state.maximized = IsZoomed(window) && !flags.fullscreen;
  // GetActiveWindow looks at the calling thread's own windows, so the answer is only right on the
  // UI thread.
  state.focused = GetActiveWindow() == window;
  state.decorated = flags.decorated;
  state.resizable = flags.resizable;
  state.maximizable = flags.maximizable;
  state.minimizable = flags.minimizable;
  state.closable = flags.closable;
  state.visible = IsWindowVisible(window);
  state.enabled = IsWindowEnabled(window);
  state.always_on_top = flags.always_on_top;
  return state;
}

// The window's outer rectangle for an inner size, with its current frame.
Result<void> ResizeInner(HWND window, pavo::PhysicalSize inner) {
  // SetWindowPos takes outer sizes, so the frame is measured as outer minus client and added to
  // the request. With an outer size of 816x639 and a client size of 800x600 the frame is 16x39,
  // and a request for 1024x768 becomes 1040x807.
  RECT client{}, outer{};
  if (!GetClientRect(window, &client) || !GetWindowRect(window, &outer)) {
    return Fail("cannot read the window's size: " + SystemErrorText(GetLastError()));
  }
  const pavo::PhysicalSize frame{SizeOf(outer).width - SizeOf(client).width,
                                 SizeOf(outer).height - SizeOf(client).height};
  // The sum is made in 64 bits and capped at INT32_MAX; in 32 bits a very large request could wrap
  // round to a small or negative length.
  auto length = [](std::uint32_t inside, std::uint32_t border) {
    return static_cast<int>(std::min<std::uint64_t>(std::uint64_t{inside} + border, INT32_MAX));
  };
  SetWindowPos(window, nullptr, 0, 0, length(inner.width, frame.width),
               length(inner.height, frame.height), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  return {};
}

// Centers the outer rectangle in the work area, which leaves out the taskbar. In a work area of
// 1920x1040 at 0,0 a window of 800x600 goes to 560,220. One that is 2000 wide gets x = -40 and
// sticks out equally on both sides.
Result<void> Center(HWND window) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  RECT outer{};
  if (!GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &info) ||
      !GetWindowRect(window, &outer)) {
    return Fail("no monitor to center the window on");
  }
  const RECT& area = info.rcWork;
  const LONG x = area.left + ((area.right - area.left) - (outer.right - outer.left)) / 2;
  const LONG y = area.top + ((area.bottom - area.top) - (outer.bottom - outer.top)) / 2;
  SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  return {};
}

void Flash(HWND window, DWORD flags) {
  FLASHWINFO flash{};
  flash.cbSize = sizeof flash;
  flash.hwnd = window;
  flash.dwFlags = flags;
  FlashWindowEx(&flash);
}

// Adds or removes the taskbar button only; the window's styles and visibility stay as they are.
// COM must be initialised on the calling thread.
Result<void> ShowTaskbarButton(HWND window, bool shown) {
  webview2::ComPtr<ITaskbarList> list;
  if (FAILED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList,
                              list.PutVoid()))) {
    return Fail("the taskbar cannot be reached");
  }
  // ITaskbarList must be initialised by HrInit before its other methods are called.
  HRESULT result = list->HrInit();
  if (SUCCEEDED(result)) result = shown ? list->AddTab(window) : list->DeleteTab(window);
  if (FAILED(result)) return Fail("the taskbar refused the change");
  return {};
}

// Showing, minimizing and maximizing go through the shell window instead of ShowWindow, because it
// applies later changes as differences from the flags it keeps. The handle is read once at the
// start and must not be used after kDestroy.
Result<void> Do(Win32ShellWindow& native, WindowAction action) {
  HWND window = native.handle();
  switch (action) {
    case WindowAction::kShow: native.SetVisible(true); return {};
    case WindowAction::kHide: native.SetVisible(false); return {};
    case WindowAction::kMinimize: native.SetMinimized(true); return {};
    case WindowAction::kUnminimize: native.SetMinimized(false); return {};
    case WindowAction::kMaximize: native.SetMaximized(true); return {};
    case WindowAction::kUnmaximize: native.SetMaximized(false); return {};
    // Asks the system rather than the tracked flags for the state to reverse.
    case WindowAction::kToggleMaximize: native.SetMaximized(!IsZoomed(window)); return {};
    case WindowAction::kCenter: return Center(window);
    case WindowAction::kFocus:
      // Brought forward as GTK's present does: shown, restored, activated.
      if (!IsWindowVisible(window)) native.SetVisible(true);
      // Activating a minimized window does not restore it, so this comes before the two calls
      // below.
      if (IsIconic(window)) native.SetMinimized(false);
      SetForegroundWindow(window);
      SetActiveWindow(window);
      return {};
    // Through the window's own close path: the application decides.
    case WindowAction::kRequestClose: SendMessageW(window, WM_CLOSE, 0, 0); return {};
    case WindowAction::kDestroy: native.Destroy(); return {};
    case WindowAction::kStartDragging: return StartSystemDrag(window, HTCAPTION);
    case WindowAction::kRequestUserAttention:
      // Flashes the caption and the taskbar button until the window comes to the foreground.
      Flash(window, FLASHW_ALL | FLASHW_TIMERNOFG);
      return {};
    case WindowAction::kCancelUserAttention: Flash(window, FLASHW_STOP); return {};
  }
  return UnavailableOnThisPlatform();
}

Result<void> Set(Win32ShellWindow& native, const SetWindowFlag& set) {
  HWND window = native.handle();
  const bool value = set.value;
  // Handles the flags that need nothing beyond a new value: the pointer to member picks the field,
  // and EditFlags works out the native changes. It returns a result so that a case can return the
  // call directly.
  auto edit = [&native, value](bool WindowFlags::*flag) {
    native.EditFlags([flag, value](WindowFlags& flags) { flags.*flag = value; });
    return Result<void>{};
  };
  switch (set.flag) {
    case WindowFlag::kFullscreen: native.SetFullscreen(value); return {};
    case WindowFlag::kAlwaysOnTop: native.SetAlwaysOnTop(value); return {};
    case WindowFlag::kAlwaysOnBottom: native.SetAlwaysOnBottom(value); return {};
    case WindowFlag::kClosable: native.SetClosable(value); return {};
    case WindowFlag::kResizable: return edit(&WindowFlags::resizable);
    case WindowFlag::kMaximizable: return edit(&WindowFlags::maximizable);
    case WindowFlag::kMinimizable: return edit(&WindowFlags::minimizable);
    case WindowFlag::kDecorations: return edit(&WindowFlags::decorated);
    case WindowFlag::kFocusable: return edit(&WindowFlags::focusable);
    case WindowFlag::kIgnoreCursorEvents: return edit(&WindowFlags::ignores_cursor);
    case WindowFlag::kShadow: return edit(&WindowFlags::undecorated_shadow);
    // The return value tells whether the window was disabled before, not whether the call failed,
    // so there is nothing to check.
    case WindowFlag::kEnabled: EnableWindow(window, value); return {};
    case WindowFlag::kSkipTaskbar: return ShowTaskbarButton(window, !value);
    case WindowFlag::kContentProtected:
      // With WDA_MONITOR the content appears on the monitor only, and screen captures show the
      // window without it.
      if (!SetWindowDisplayAffinity(window, value ? WDA_MONITOR : WDA_NONE)) {
        return Fail("cannot change the window's capture protection: " +
                    SystemErrorText(GetLastError()));
      }
      return {};
    // Virtual desktops offer no public way to pin a window to all of them.
    case WindowFlag::kVisibleOnAllWorkspaces: return UnavailableOnThisPlatform();
  }
  return UnavailableOnThisPlatform();
}

// The handle and the scale are read once, before the visit, so both coordinates of a change are
// converted with the same scale. A new kind of change needs an overload here, or std::visit does
// not compile.
Result<void> Apply(Win32ShellWindow& native, const WindowChange& change) {
  struct Visitor {
    Win32ShellWindow& native;
    HWND window;
    double scale;

    Result<void> operator()(WindowAction action) { return Do(native, action); }
    Result<void> operator()(const SetWindowFlag& set) { return Set(native, set); }
    Result<void> operator()(const SetWindowTitle& set) {
      SetWindowTextW(window, Widen(set.title).c_str());
      return {};
    }
    // The size is that of the client area, at least one pixel each way: 0.3 logical at scale 1
    // rounds to 0 and becomes 1. The clamp comes before the cast, so a negative length also
    // becomes 1 and not a huge unsigned number.
    Result<void> operator()(const SetWindowSize& set) {
      return ResizeInner(window, {static_cast<std::uint32_t>(std::max(
                                      1, ToPixels(set.size.width, set.size.logical, scale))),
                                  static_cast<std::uint32_t>(std::max(
                                      1, ToPixels(set.size.height, set.size.logical, scale)))});
    }
    Result<void> operator()(const SetMinimumSize& set) {
      return SetLimits(set.size, &LogicalLimits::min_width, &LogicalLimits::min_height);
    }
    Result<void> operator()(const SetMaximumSize& set) {
      return SetLimits(set.size, &LogicalLimits::max_width, &LogicalLimits::max_height);
    }
    // Sets one pair of size limits, or lifts it when no size is given.
    Result<void> SetLimits(const std::optional<RequestedSize>& size,
                           std::optional<double> LogicalLimits::*width,
                           std::optional<double> LogicalLimits::*height) {
      const double at = scale;
      // Limits are stored in logical pixels, so a physical request is converted with the scale of
      // this moment: 600 pixels at 1.5 are kept as 400. Width and height are set or lifted
      // together, while the other pair of limits stays as it was.
      native.EditSizeLimits([size, at, width, height](LogicalLimits& limits) {
        limits.*width =
            size ? std::optional(ToLogical(size->width, size->logical, at)) : std::nullopt;
        limits.*height =
            size ? std::optional(ToLogical(size->height, size->logical, at)) : std::nullopt;
      });
      return {};
    }
    // Moves the outer top-left corner, unlike the size change, which is about the client area. A
    // logical position is converted with the scale the window has before the move.
    Result<void> operator()(const SetWindowPosition& set) {
      SetWindowPos(window, nullptr, ToPixels(set.position.x, set.position.logical, scale),
                   ToPixels(set.position.y, set.position.logical, scale), 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      return {};
    }
    Result<void> operator()(const SetWindowTheme& set) {
      native.SetTheme(set.theme);
      return {};
    }
    Result<void> operator()(const SetWindowIcon& set) {
      // The icon must be present, as it is dereferenced unchecked. The view only borrows the
      // pixels, which the change keeps alive for the length of this call.
      const RgbaImage& icon = *set.icon;
      native.SetIcon(RgbaImageView{static_cast<int>(icon.width()), static_cast<int>(icon.height()),
                                   icon.pixels().data()});
      return {};
    }
    Result<void> operator()(const StartResizeDragging& set) {
      return StartSystemDrag(window, HitOf(set.edge));
    }
    // The position is relative to the client area, and ClientToScreen rewrites the point in place.
    // With the client origin at 200,150 on the screen, logical 10,20 at scale 1.5 becomes 15,30
    // and then 215,180.
    Result<void> operator()(const SetCursorPosition& set) {
      POINT point{ToPixels(set.position.x, set.position.logical, scale),
                  ToPixels(set.position.y, set.position.logical, scale)};
      if (!ClientToScreen(window, &point) || !SetCursorPos(point.x, point.y)) {
        return Fail("cannot move the cursor: " + SystemErrorText(GetLastError()));
      }
      return {};
    }
  };
  return std::visit(Visitor{native, native.handle(), native.scale_factor()}, change);
}

// The enumeration is synchronous, so the callback can fill this local structure through its
// LPARAM; a lambda with captures could not serve as the callback.
MonitorLayout MonitorsOf(HWND window) {
  struct Search {
    HMONITOR current;
    MonitorLayout layout;
  } search{MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), {}};
  EnumDisplayMonitors(
      nullptr, nullptr,
      [](HMONITOR monitor, HDC, RECT*, LPARAM data) -> BOOL {
        auto& found = *reinterpret_cast<Search*>(data);
        MONITORINFOEXW info{};
        // The size has to be that of the extended structure, or the system does not fill in the
        // device name.
        info.cbSize = sizeof info;
        // A monitor that cannot be read is left out, and TRUE carries the enumeration on.
        if (!GetMonitorInfoW(monitor, &info)) return TRUE;
        // The index is the place in the list, not the enumeration count, so it stays right when a
        // monitor before it was left out.
        const std::size_t index = found.layout.monitors.size();
        found.layout.monitors.push_back({Narrow(info.szDevice),
                                         {info.rcMonitor.left, info.rcMonitor.top},
                                         SizeOf(info.rcMonitor),
                                         {info.rcWork.left, info.rcWork.top},
                                         SizeOf(info.rcWork),
                                         ScaleForDpi(MonitorDpi(monitor))});
        if (monitor == found.current) found.layout.current = index;
        if (info.dwFlags & MONITORINFOF_PRIMARY) found.layout.primary = index;
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  // When no listed monitor is marked as primary, the first one stands in; with an empty list the
  // field stays unset.
  if (!search.layout.primary && !search.layout.monitors.empty()) search.layout.primary = 0;
  POINT cursor{};
  if (GetCursorPos(&cursor)) search.layout.cursor = {cursor.x, cursor.y};
  return search.layout;
}

// A window's web view lives in the container child window it made; its
// label is the window's.
HWND FindWebviewContainer(const Win32Host& host, const std::string& label) {
  // Null for an unknown label, a destroyed window or a window without a container; the callers
  // answer all three with NoWebview. Only direct children are searched.
  auto native = host.FindWindow(label);
  if (!native || !native->handle()) return nullptr;
  return FindWindowExW(native->handle(), nullptr, kWebviewContainerClass, nullptr);
}

// The controller of a window's web view, when its content has one.
ICoreWebView2Controller* FindWebviewController(const Win32Host& host, const std::string& label) {
  WindowContent* content = host.FindWebview(label);
  return content ? content->webview_controller() : nullptr;
}

Result<WebviewState> WebviewStateOf(HWND container, ICoreWebView2Controller* controller) {
  WebviewState state;
  RECT bounds{};
  GetWindowRect(container, &bounds);
  // Treats the rectangle as two points and maps them from the screen to the parent's client area,
  // so the position is relative to the window's content.
  MapWindowPoints(nullptr, GetParent(container), reinterpret_cast<POINT*>(&bounds), 2);
  state.position = {bounds.left, bounds.top};
  state.size = SizeOf(bounds);
  // Without a controller the zoom keeps its default and the rest is still reported, whereas a
  // change of zoom fails in that case.
  if (controller) {
    PAVO_ASSIGN_OR_RETURN(state.zoom, ReadWebviewZoom(*controller));
  }
  // IsWindowVisible looks at the parents too: a shown web view in a hidden window is reported as
  // not visible.
  state.visible = IsWindowVisible(container);
  return state;
}

// Zoom and background go through the web view's controller; without one
// (closed, or being created again) they fail for now.
Result<void> ApplyToWebview(HWND container, ICoreWebView2Controller* controller,
                            const WebviewChange& change) {
  struct Visitor {
    HWND container;
    ICoreWebView2Controller* controller;

    Result<void> operator()(WebviewAction action) {
      switch (action) {
        // SW_SHOWNA shows the container without activating it, so the focus stays where it is.
        case WebviewAction::kShow: ShowWindow(container, SW_SHOWNA); return {};
        case WebviewAction::kHide: ShowWindow(container, SW_HIDE); return {};
        // The container passes the focus on to the browser inside it.
        case WebviewAction::kFocus: SetFocus(container); return {};
        // The web view host notices its container going and lets go of it.
        case WebviewAction::kClose: DestroyWindow(container); return {};
        case WebviewAction::kClearBrowsingData: break;  // asynchronous, done by the caller
      }
      return UnavailableOnThisPlatform();
    }
    Result<void> operator()(const SetWebviewZoom& set) {
      if (!controller) return NoBrowser();
      return ChangeWebviewZoom(*controller, set.factor);
    }
    Result<void> operator()(const SetWebviewBackground& set) {
      if (!controller) return NoBrowser();
      return ChangeWebviewBackground(*controller, set.color);
    }
    // The web view fills its window, as on Linux.
    Result<void> operator()(const SetWebviewSize&) { return UnavailableOnThisPlatform(); }
    Result<void> operator()(const SetWebviewPosition&) { return UnavailableOnThisPlatform(); }
    Result<void> operator()(const SetWebviewAutoResize&) { return UnavailableOnThisPlatform(); }
  };
  return std::visit(Visitor{container, controller}, change);
}

}  // namespace

// Work on the UI thread goes on using the host after it has let go of the mutex. The lock alone
// would not protect it; running Detach on that same thread does, since it cannot then fall in the
// middle of another thread's work.
void Win32WindowControl::Detach() {
  std::lock_guard lock(mutex_);
  host_ = nullptr;
}

template <typename T>
void Win32WindowControl::OnUiThread(Reply<T> reply, std::function<Result<T>(Win32Host&)> work) {
  // Work that returns its result at once is a special case of work that replies later, so both
  // share one path for posting and for the checks on the host.
  OnUiThreadLater<T>(std::move(reply), [work = std::move(work)](Win32Host& host, Reply<T> done) {
    done(work(host));
  });
}

template <typename T>
void Win32WindowControl::OnUiThreadLater(Reply<T> reply,
                                         std::function<void(Win32Host&, Reply<T>)> work) {
  std::unique_lock lock(mutex_);
  if (!host_) {
    // The reply is the caller's code and may call this control again, which would deadlock on the
    // mutex if it were still held. On this path the reply runs on the calling thread, not the UI
    // thread.
    lock.unlock();
    return reply(Fail("the window system has stopped"));
  }
  // Posting under the lock keeps Detach from clearing the host between the check and the post. The
  // task takes the same mutex, so Post must queue it and not run it inline. Holding self keeps the
  // control alive until the task has run, which requires that a shared_ptr owns it.
  host_->loop().Post([self = shared_from_this(), reply = std::move(reply), work = std::move(work)] {
    Win32Host* host;
    {
      // Held only to read the pointer: the work can run application code, as a close request does,
      // and that code may call this control again.
      std::lock_guard held(self->mutex_);
      host = self->host_;
    }
    if (!host) return reply(Fail("the window system has stopped"));
    // The captures are const in this closure, so the work gets a copy of the reply.
    work(*host, reply);
  });
}

void Win32WindowControl::ListWindows(Reply<std::vector<std::string>> reply) {
  OnUiThread<std::vector<std::string>>(
      std::move(reply),
      [](Win32Host& host) -> Result<std::vector<std::string>> { return host.WindowLabels(); });
}

void Win32WindowControl::GetWindowState(const std::string& window_label, Reply<WindowState> reply) {
  // The label is captured by value, because the caller's string may be gone by the time the task
  // runs.
  OnUiThread<WindowState>(std::move(reply), [window_label](Win32Host& host) -> Result<WindowState> {
    auto native = host.FindWindow(window_label);
    // The host may still know a window whose native handle is already null, so both are checked.
    if (!native || !native->handle()) return NoWindow();
    return StateOf(*native);
  });
}

void Win32WindowControl::ChangeWindow(const std::string& window_label, WindowChange change,
                                      Reply<void> reply) {
  OnUiThread<void>(std::move(reply),
                   [window_label, change = std::move(change)](Win32Host& host) -> Result<void> {
                     auto native = host.FindWindow(window_label);
                     if (!native || !native->handle()) return NoWindow();
                     return Apply(*native, change);
                   });
}

// The label only decides which monitor counts as the current one; the list covers the whole
// desktop.
void Win32WindowControl::GetMonitors(const std::string& window_label, Reply<MonitorLayout> reply) {
  OnUiThread<MonitorLayout>(std::move(reply),
                            [window_label](Win32Host& host) -> Result<MonitorLayout> {
                              auto native = host.FindWindow(window_label);
                              if (!native || !native->handle()) return NoWindow();
                              return MonitorsOf(native->handle());
                            });
}

void Win32WindowControl::GetWebviewState(const std::string& webview_label,
                                         Reply<WebviewState> reply) {
  OnUiThread<WebviewState>(
      std::move(reply), [webview_label](Win32Host& host) -> Result<WebviewState> {
        HWND container = FindWebviewContainer(host, webview_label);
        if (!container) return NoWebview();
        return WebviewStateOf(container, FindWebviewController(host, webview_label));
      });
}

void Win32WindowControl::ChangeWebview(const std::string& webview_label, WebviewChange change,
                                       Reply<void> reply) {
  // Points into the change, so it has to be read before the change is moved into the closure
  // below.
  const auto* action = std::get_if<WebviewAction>(&change);
  if (action && *action == WebviewAction::kClearBrowsingData) {
    // Replied when the runtime has finished, not when the work is handed over.
    return OnUiThreadLater<void>(
        std::move(reply), [webview_label](Win32Host& host, Reply<void> done) {
          if (!FindWebviewContainer(host, webview_label)) return done(NoWebview());
          ICoreWebView2Controller* controller = FindWebviewController(host, webview_label);
          if (!controller) return done(NoBrowser());
          // From here on the reply belongs to the clearing operation; the two early returns above
          // are the cases answered at once.
          ClearWebviewBrowsingData(*controller, std::move(done));
        });
  }
  OnUiThread<void>(std::move(reply),
                   [webview_label, change = std::move(change)](Win32Host& host) -> Result<void> {
                     HWND container = FindWebviewContainer(host, webview_label);
                     if (!container) return NoWebview();
                     return ApplyToWebview(container, FindWebviewController(host, webview_label),
                                           change);
                   });
}

}  // namespace pavo::win32
