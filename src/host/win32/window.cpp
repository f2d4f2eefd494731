#include "host/win32/window.h"

#include <dwmapi.h>
#include <shobjidl.h>

#include <cmath>

#include "host/win32/dpi.h"
#include "host/win32/theme.h"
#include "host/win32/window_icon.h"
#include "host/win32/windows_build.h"
#include "support/fatal.h"
#include "support/os/windows/error_text.h"
#include "support/os/windows/wide_text.h"

namespace pavo::win32 {
namespace {

// Private to this window class. WPARAM TRUE: the window is about to have
// its styles rewritten and keeps its maximized or minimized state through
// the size notices that follow; FALSE: the rewrite is over.
constexpr UINT kKeepMaximizedMessage = WM_USER + 1;

struct ComReleaser {
  void operator()(IUnknown* object) const { object->Release(); }
};

Result<void> RegisterWindowClass(const std::wstring& name, WNDPROC procedure) {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  // No icon, cursor or background brush: the content paints everything.
  window_class.style = CS_HREDRAW | CS_VREDRAW | CS_OWNDC;
  window_class.lpfnWndProc = procedure;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.lpszClassName = name.c_str();
  if (!RegisterClassExW(&window_class) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    return Fail("cannot register the window class: " + SystemErrorText(GetLastError()));
  }
  return {};
}

// The monitor whose rectangle holds the position (converted with that
// monitor's own scale), else the primary monitor.
HMONITOR MonitorForPosition(const std::optional<LogicalPosition>& position) {
  if (position) {
    struct Search {
      LogicalPosition position;
      HMONITOR found = nullptr;
    } search{*position};
    EnumDisplayMonitors(
        nullptr, nullptr,
        [](HMONITOR monitor, HDC, RECT* bounds, LPARAM data) -> BOOL {
          auto* state = reinterpret_cast<Search*>(data);
          double scale = ScaleForDpi(MonitorDpi(monitor));
          POINT point{ToPhysical(state->position.x, scale), ToPhysical(state->position.y, scale)};
          if (!PtInRect(bounds, point)) return TRUE;
          state->found = monitor;
          return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    if (search.found) return search.found;
  }
  return MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
}

// Makes the alpha channel of a transparent window count.
void EnableBlurBehind(HWND window) {
  UniqueRegion empty(CreateRectRgn(0, 0, -1, -1));
  DWM_BLURBEHIND blur{};
  blur.dwFlags = DWM_BB_ENABLE | DWM_BB_BLURREGION;
  blur.fEnable = TRUE;
  blur.hRgnBlur = empty.get();
  DwmEnableBlurBehindWindow(window, &blur);
}

void RemoveTaskbarButton(HWND window) {
  ITaskbarList* list = nullptr;
  if (FAILED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList,
                              reinterpret_cast<void**>(&list)))) {
    return;
  }
  std::unique_ptr<ITaskbarList, ComReleaser> owned(list);
  if (SUCCEEDED(owned->HrInit())) owned->DeleteTab(window);
}

UINT DpiForScale(double scale) { return static_cast<UINT>(std::lround(scale * kBaseDpi)); }

PhysicalSize ClientSize(HWND window) {
  RECT client{};
  GetClientRect(window, &client);
  return {static_cast<std::uint32_t>(std::max<LONG>(0, client.right - client.left)),
          static_cast<std::uint32_t>(std::max<LONG>(0, client.bottom - client.top))};
}

}  // namespace

Result<std::shared_ptr<Win32ShellWindow>> Win32ShellWindow::Create(CreateOptions options) {
  auto window = std::make_shared<Win32ShellWindow>(Key{}, options.settings, options.loop,
                                                   std::move(options.on_event));
  PAVO_RETURN_IF_ERROR(window->CreateNative(options));
  return window;
}

Win32ShellWindow::Win32ShellWindow(Key, const WindowSettings& settings, const MessageWindow& loop,
                                   EventCallback on_event)
    : label_(settings.label),
      settings_(settings),
      loop_(loop),
      on_event_(std::move(on_event)),
      build_(WindowsBuildNumber()) {
  state_.limits = SizeLimitsOf(settings);
}

Win32ShellWindow::~Win32ShellWindow() {
  if (HWND window = window_.get()) {
    // Detached first: a window going away with its owner reports nothing.
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    ForgetTitleBarTheme(window);
  }
}

Result<void> Win32ShellWindow::CreateNative(const CreateOptions& options) {
  const WindowSettings& settings = settings_;
  std::optional<LogicalPosition> position;
  if (settings.x && settings.y) position = LogicalPosition{*settings.x, *settings.y};

  HMONITOR monitor = MonitorForPosition(position);
  UINT dpi = MonitorDpi(monitor);
  double scale = ScaleForDpi(dpi);
  PhysicalSize inner = RequestedInnerSize(settings, scale);
  if (settings.center || settings.prevent_overflow) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (GetMonitorInfoW(monitor, &info)) {
      RECT empty_frame{0, 0, 0, 0};
      AdjustWindowRect(&empty_frame, WS_OVERLAPPEDWINDOW, FALSE);
      Placement placement =
          PlaceOnWorkArea({info.rcWork, scale, inner, settings.decorations, empty_frame,
                           settings.center, settings.prevent_overflow});
      inner = placement.inner;
      if (placement.position) position = placement.position;
    }
  }

  std::wstring class_name =
      settings.window_classname ? Widen(*settings.window_classname) : kDefaultWindowClass;
  PAVO_RETURN_IF_ERROR(RegisterWindowClass(class_name, Procedure));

  const WindowFlags initial = InitialWindowFlags(settings);
  const NativeStyles styles = StylesFor(initial);
  auto outer = OuterSize(inner, FrameFacts{initial.decorated, initial.undecorated_shadow,
                                           styles.style, styles.ex_style, dpi, build_});
  if (!outer) return Fail("cannot compute the window frame: " + SystemErrorText(GetLastError()));
  int x = CW_USEDEFAULT, y = CW_USEDEFAULT;
  if (position) {
    x = ToPhysical(position->x, scale);
    y = ToPhysical(position->y, scale);
  }
  state_.scale = scale;
  state_.flags = initial;
  // WM_NCCREATE takes ownership of the handle (see Procedure).
  HWND created = CreateWindowExW(
      styles.ex_style, class_name.c_str(), Widen(settings.title).c_str(), styles.style, x, y,
      static_cast<int>(std::min<std::uint32_t>(outer->width, INT32_MAX)),
      static_cast<int>(std::min<std::uint32_t>(outer->height, INT32_MAX)), options.owner, nullptr,
      GetModuleHandleW(nullptr), this);
  if (!created || !IsWindow(created) || window_.get() != created) {
    DWORD error = GetLastError();
    return Fail("cannot create the window: " + SystemErrorText(error));
  }
  HWND window = created;

  if (GetSystemMetrics(SM_DIGITIZER) & NID_READY) RegisterTouchWindow(window, TWF_WANTPALM);
  state_.scale = ScaleForDpi(WindowDpi(window));
  if (initial.transparent && !initial.no_redirection_bitmap) EnableBlurBehind(window);

  ApplyThemeChoice(settings.theme, /*report=*/false);

  // The styles were given at creation already; applying them from an empty
  // set writes them again and sets the z-order and the Close item.
  ApplyFlagChange(WindowFlags{}, initial);
  if (settings.skip_taskbar) RemoveTaskbarButton(window);

  if (auto icon = CreateIconFromRgba(options.icon)) {
    small_icon_ = std::move(icon.value());
    SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small_icon_.get()));
  }
  SendMessageW(window, WM_SETICON, ICON_BIG, 0);

  if (settings.fullscreen) {
    ApplyFullscreen(true);
  } else if (settings.maximized) {
    ChangeFlags([](WindowFlags& flags) { flags.maximized = true; });
  }
  if (settings.content_protected) SetWindowDisplayAffinity(window, WDA_MONITOR);
  if (settings.visible) ChangeFlags([](WindowFlags& flags) { flags.visible = true; });
  EnableCloseItem(settings.closable);
  RedrawWindow(window, nullptr, nullptr, RDW_INTERNALPAINT);
  return {};
}

double Win32ShellWindow::scale_factor() const { return state_.scale; }

Theme Win32ShellWindow::theme() const { return state_.theme; }

WindowFlags Win32ShellWindow::flags() const { return state_.flags; }

void Win32ShellWindow::RunOnUiThread(const std::function<void(Win32ShellWindow&)>& operation) {
  // Callers on other threads post their work (the window control does): a
  // change from elsewhere is a broken invariant, not a request to queue.
  if (!loop_.OnUiThread()) Fatal("a window was changed off the UI thread");
  operation(*this);
}

void Win32ShellWindow::SetVisible(bool visible) {
  RunOnUiThread([visible](Win32ShellWindow& self) {
    self.ChangeFlags([visible](WindowFlags& flags) { flags.visible = visible; });
  });
}

void Win32ShellWindow::SetMaximized(bool maximized) {
  RunOnUiThread([maximized](Win32ShellWindow& self) {
    self.ChangeFlags([maximized](WindowFlags& flags) { flags.maximized = maximized; });
  });
}

void Win32ShellWindow::SetMinimized(bool minimized) {
  RunOnUiThread([minimized](Win32ShellWindow& self) {
    self.ChangeFlags([minimized](WindowFlags& flags) { flags.minimized = minimized; });
  });
}

void Win32ShellWindow::SetFullscreen(bool fullscreen) {
  RunOnUiThread([fullscreen](Win32ShellWindow& self) { self.ApplyFullscreen(fullscreen); });
}

void Win32ShellWindow::SetAlwaysOnTop(bool on_top) {
  RunOnUiThread([on_top](Win32ShellWindow& self) {
    self.ChangeFlags([on_top](WindowFlags& flags) { flags.always_on_top = on_top; });
  });
}

void Win32ShellWindow::SetAlwaysOnBottom(bool on_bottom) {
  RunOnUiThread([on_bottom](Win32ShellWindow& self) {
    self.ChangeFlags([on_bottom](WindowFlags& flags) { flags.always_on_bottom = on_bottom; });
  });
}

void Win32ShellWindow::SetClosable(bool closable) {
  RunOnUiThread([closable](Win32ShellWindow& self) {
    self.ChangeFlags([closable](WindowFlags& flags) { flags.closable = closable; });
  });
}

void Win32ShellWindow::SetTheme(std::optional<Theme> theme) {
  // Pages hear of the system's theme changes only; a theme set through the
  // window's commands is the caller's own news.
  RunOnUiThread(
      [theme](Win32ShellWindow& self) { self.ApplyThemeChoice(theme, /*report=*/false); });
}

void Win32ShellWindow::EditFlags(std::function<void(WindowFlags&)> edit) {
  RunOnUiThread([edit = std::move(edit)](Win32ShellWindow& self) { self.ChangeFlags(edit); });
}

void Win32ShellWindow::EditSizeLimits(std::function<void(LogicalLimits&)> edit) {
  RunOnUiThread([edit = std::move(edit)](Win32ShellWindow& self) {
    edit(self.state_.limits);
    HWND window = self.window_.get();
    RECT bounds{};
    if (!window || IsZoomed(window) || IsIconic(window) || !GetWindowRect(window, &bounds)) return;
    // Resizing to the same size asks for the limits again and fits the window.
    SetWindowPos(window, nullptr, 0, 0, bounds.right - bounds.left, bounds.bottom - bounds.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  });
}

void Win32ShellWindow::SetIcon(const RgbaImageView& icon) {
  HWND window = window_.get();
  if (!window) return;
  auto created = CreateIconFromRgba(icon);
  if (!created) return;
  SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(created.value().get()));
  small_icon_ = std::move(created.value());
}

void Win32ShellWindow::Destroy() {
  RunOnUiThread([](Win32ShellWindow& self) {
    if (HWND window = self.window_.get()) DestroyWindow(window);
  });
}

void Win32ShellWindow::ChangeFlags(const std::function<void(WindowFlags&)>& edit) {
  WindowFlags before, after;
  before = state_.flags;
  edit(state_.flags);
  after = state_.flags;
  ApplyFlagChange(before, after);
}

void Win32ShellWindow::ApplyFlagChange(const WindowFlags& before, const WindowFlags& after) {
  HWND window = window_.get();
  if (!window) return;
  constexpr UINT kZOrderOnly = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
  for (FlagStep step : PlanFlagChange(before, after)) {
    switch (step) {
      case FlagStep::kShow: ShowWindow(window, SW_SHOW); break;
      case FlagStep::kShowNoActivate: ShowWindow(window, SW_SHOWNOACTIVATE); break;
      case FlagStep::kZOrderTopmost:
        SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, kZOrderOnly);
        break;
      case FlagStep::kZOrderNotTopmost:
        SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, kZOrderOnly);
        break;
      case FlagStep::kZOrderBottom:
        SetWindowPos(window, HWND_BOTTOM, 0, 0, 0, 0, kZOrderOnly);
        break;
      case FlagStep::kShowMaximized: ShowWindow(window, SW_SHOWMAXIMIZED); break;
      case FlagStep::kRestore: ShowWindow(window, SW_RESTORE); break;
      case FlagStep::kMinimize: ShowWindow(window, SW_MINIMIZE); break;
      case FlagStep::kEnableClose:
      case FlagStep::kGreyClose: EnableCloseItem(step == FlagStep::kEnableClose); break;
      case FlagStep::kHide:
        // A window that was never shown has nothing to hide.
        if (IsWindowVisible(window)) ShowWindow(window, SW_HIDE);
        break;
      case FlagStep::kWriteStyles: {
        SendMessageW(window, kKeepMaximizedMessage, TRUE, 0);
        if (!after.minimized) {
          NativeStyles styles = StylesFor(after);
          SetWindowLongPtrW(window, GWL_STYLE, static_cast<LONG_PTR>(styles.style));
          SetWindowLongPtrW(window, GWL_EXSTYLE, static_cast<LONG_PTR>(styles.ex_style));
        }
        UINT position = SWP_FRAMECHANGED | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE;
        if (!after.fullscreen) position |= SWP_NOACTIVATE;
        SetWindowPos(window, nullptr, 0, 0, 0, 0, position);
        SendMessageW(window, kKeepMaximizedMessage, FALSE, 0);
        break;
      }
    }
  }
}

void Win32ShellWindow::ApplyFullscreen(bool fullscreen) {
  HWND window = window_.get();
  if (!window) return;
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  if (fullscreen && !GetWindowPlacement(window, &placement)) return;
  WindowFlags before, after;
  std::optional<WINDOWPLACEMENT> windowed;
  if (state_.flags.fullscreen == fullscreen) return;
  before = state_.flags;
  state_.flags.fullscreen = fullscreen;
  after = state_.flags;
  if (fullscreen) {
    state_.windowed_rect = placement.rcNormalPosition;
    state_.windowed_maximized = placement.showCmd == SW_SHOWMAXIMIZED;
  } else if (state_.windowed_rect) {
    WINDOWPLACEMENT restored{};
    restored.length = sizeof restored;
    restored.rcNormalPosition = *state_.windowed_rect;
    restored.showCmd = state_.windowed_maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
    windowed = restored;
    state_.windowed_rect.reset();
  }
  ApplyFlagChange(before, after);
  if (fullscreen) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (!GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &info)) return;
    const RECT& area = info.rcMonitor;
    SetWindowPos(window, HWND_TOP, area.left, area.top, area.right - area.left,
                 area.bottom - area.top, SWP_FRAMECHANGED | SWP_NOOWNERZORDER);
  } else if (windowed) {
    SetWindowPlacement(window, &*windowed);
  }
}

void Win32ShellWindow::ApplyThemeChoice(std::optional<Theme> configured, bool report) {
  Theme resolved = ResolveTheme(configured, ReadDesktopTheme());
  bool changed;
  state_.configured_theme = configured;
  changed = state_.theme != resolved;
  state_.theme = resolved;
  if (HWND window = window_.get()) ApplyWindowTheme(window, resolved, build_);
  if (report && changed) {
    WindowEvent event = Event(WindowEvent::Kind::kThemeChanged);
    event.theme = resolved;
    Emit(event);
  }
}

void Win32ShellWindow::EnableCloseItem(bool enabled) {
  HWND window = window_.get();
  if (!window) return;
  if (HMENU menu = GetSystemMenu(window, FALSE)) {
    EnableMenuItem(menu, SC_CLOSE, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
  }
}

FrameFacts Win32ShellWindow::CurrentFrame(UINT dpi) const {
  WindowFlags flags = this->flags();
  HWND window = window_.get();
  return FrameFacts{flags.decorated,
                    flags.undecorated_shadow,
                    static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)),
                    static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE)),
                    dpi,
                    build_};
}

CloseDecision Win32ShellWindow::Emit(const WindowEvent& event) const {
  return on_event_ ? on_event_(event) : CloseDecision::kClose;
}

void Win32ShellWindow::ReportFocus(bool focused) {
  if (state_.focused == focused) return;
  state_.focused = focused;
  Emit(Event(focused ? WindowEvent::Kind::kFocused : WindowEvent::Kind::kBlurred));
}

void Win32ShellWindow::Report(const WindowEvent& event) {
  if (window_) Emit(event);
}

void Win32ShellWindow::OnMinMaxInfo(MINMAXINFO& info) {
  const UINT dpi = DpiForScale(scale_factor());
  LogicalLimits logical;
  logical = state_.limits;
  PhysicalLimits limits = InnerSizeLimits(logical, ScaleForDpi(dpi));
  if (!limits.min && !limits.max) return;  // the system's limits apply
  auto frame = FrameAround(CurrentFrame(dpi));
  if (!frame) return;
  auto outer = [&](PhysicalSize inner) {
    auto grow = [](std::uint32_t length, int border) {
      return static_cast<LONG>(std::min<std::int64_t>(std::int64_t{length} + border, INT32_MAX));
    };
    return POINT{grow(inner.width, frame->left + frame->right),
                 grow(inner.height, frame->top + frame->bottom)};
  };
  if (limits.min) info.ptMinTrackSize = outer(*limits.min);
  if (limits.max) info.ptMaxTrackSize = outer(*limits.max);
}

std::optional<LRESULT> Win32ShellWindow::OnNonClientSize(WPARAM wparam, LPARAM lparam) {
  WindowFlags flags = this->flags();
  if (flags.decorated) return std::nullopt;
  // Without decorations the client area is the window less the shadow's
  // resize border (or the whole window without shadow).
  RECT& rect = wparam ? reinterpret_cast<NCCALCSIZE_PARAMS*>(lparam)->rgrc[0]
                      : *reinterpret_cast<RECT*>(lparam);
  auto frame = FrameAround(CurrentFrame(DpiForScale(scale_factor())));
  if (frame) {
    rect.left += frame->left;
    rect.top += frame->top;
    rect.right -= frame->right;
    rect.bottom -= frame->bottom;
  }
  return 0;
}

void Win32ShellWindow::OnMoved() {
  RECT bounds{};
  if (!GetWindowRect(window_.get(), &bounds)) return;
  if (state_.last_position && state_.last_position->x == bounds.left &&
      state_.last_position->y == bounds.top) {
    return;
  }
  state_.last_position = POINT{bounds.left, bounds.top};
  WindowEvent event = Event(WindowEvent::Kind::kMoved);
  event.x = bounds.left;
  event.y = bounds.top;
  Emit(event);
}

void Win32ShellWindow::OnSized(WPARAM kind, PhysicalSize client) {
  if (!state_.keep_maximized) {
    // The user (or the system) changed the state: the flags follow.
    if (kind == SIZE_MAXIMIZED) {
      state_.flags.maximized = true;
      state_.flags.minimized = false;
    } else if (kind == SIZE_MINIMIZED) {
      state_.flags.minimized = true;
    } else if (kind == SIZE_RESTORED) {
      state_.flags.maximized = false;
      state_.flags.minimized = false;
    }
  }
  if (kind == SIZE_MINIMIZED || state_.last_size == client) return;
  state_.last_size = client;
  WindowEvent event = Event(WindowEvent::Kind::kResized);
  event.width = client.width;
  event.height = client.height;
  Emit(event);
}

void Win32ShellWindow::OnDpiChanged(UINT dpi, const RECT& suggested) {
  HWND window = window_.get();
  const double scale = ScaleForDpi(dpi);
  double previous;
  previous = state_.scale;
  state_.scale = scale;
  if (previous == scale) return;
  // The inner size keeps its logical size at the new scale.
  PhysicalSize client = ClientSize(window);
  PhysicalSize inner{ToPhysicalLength(client.width / previous, scale),
                     ToPhysicalLength(client.height / previous, scale)};
  if (auto outer = OuterSize(inner, CurrentFrame(dpi))) {
    SetWindowPos(window, nullptr, suggested.left, suggested.top,
                 static_cast<int>(std::min<std::uint32_t>(outer->width, INT32_MAX)),
                 static_cast<int>(std::min<std::uint32_t>(outer->height, INT32_MAX)),
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
  PhysicalSize now = ClientSize(window);
  WindowEvent event = Event(WindowEvent::Kind::kScaleChanged);
  event.scale_factor = scale;
  event.width = now.width;
  event.height = now.height;
  Emit(event);
}

void Win32ShellWindow::OnCloseRequested() {
  // The close button, Alt+F4 and the system menu only ask; the application
  // decides whether the window goes.
  if (Emit(Event(WindowEvent::Kind::kCloseRequested)) == CloseDecision::kClose) {
    if (HWND window = window_.get()) DestroyWindow(window);
  }
}

LRESULT CALLBACK Win32ShellWindow::Procedure(HWND window, UINT message, WPARAM wparam,
                                             LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* self =
        static_cast<Win32ShellWindow*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    self->window_.reset(window);
    return DefWindowProcW(window, message, wparam, lparam);
  }
  auto* self = reinterpret_cast<Win32ShellWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  // Messages before WM_NCCREATE (WM_GETMINMAXINFO) and after the owner let
  // go of the window get the default treatment.
  std::shared_ptr<Win32ShellWindow> keep_alive = self ? self->weak_from_this().lock() : nullptr;
  if (!keep_alive) return DefWindowProcW(window, message, wparam, lparam);
  return self->Handle(message, wparam, lparam);
}

LRESULT Win32ShellWindow::Handle(UINT message, WPARAM wparam, LPARAM lparam) {
  HWND window = window_.get();
  switch (message) {
    case WM_GETMINMAXINFO: OnMinMaxInfo(*reinterpret_cast<MINMAXINFO*>(lparam)); return 0;
    case WM_NCCALCSIZE:
      if (auto handled = OnNonClientSize(wparam, lparam)) return *handled;
      break;
    case WM_MOVE: OnMoved(); return 0;
    case WM_SIZE: OnSized(wparam, PhysicalSize{LOWORD(lparam), HIWORD(lparam)}); return 0;
    case WM_ACTIVATE: ReportFocus(LOWORD(wparam) != WA_INACTIVE); break;
    case WM_DPICHANGED:
      OnDpiChanged(HIWORD(wparam), *reinterpret_cast<const RECT*>(lparam));
      return 0;
    case WM_SETTINGCHANGE:
      if (wparam == SPI_SETHIGHCONTRAST || IsThemeChangeNotice(lparam)) {
        std::optional<Theme> configured;
        configured = state_.configured_theme;
        if (!configured) ApplyThemeChoice(std::nullopt, /*report=*/true);
      }
      break;
    case kKeepMaximizedMessage: {
      state_.keep_maximized = wparam != 0;
      return 0;
    }
    case WM_CLOSE: OnCloseRequested(); return 0;
    case WM_DESTROY: Emit(Event(WindowEvent::Kind::kDestroyed)); return 0;
    case WM_NCDESTROY:
      ForgetTitleBarTheme(window);
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      window_.release();  // the system has destroyed it
      break;
    default: break;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace pavo::win32
