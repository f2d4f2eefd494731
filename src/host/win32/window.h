// One native top-level window built from a window settings record.
//
// The window and its state belong to the UI thread, as a GTK window does:
// work from other threads is posted there by its callers (the window
// control, the host), and a change made anywhere else ends the process.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "context/default_icon.h"
#include "context/window_settings.h"
#include "host/host.h"
#include "host/win32/ui_thread.h"
#include "host/win32/unique_handle.h"
#include "host/win32/window_flags.h"
#include "host/win32/window_geometry.h"
#include "support/result.h"

namespace pavo::win32 {

inline constexpr wchar_t kDefaultWindowClass[] = L"Shell Window";

class Win32ShellWindow : public std::enable_shared_from_this<Win32ShellWindow> {
  struct Key {
    explicit Key() = default;
  };

 public:
  using EventCallback = std::function<CloseDecision(const WindowEvent&)>;

  struct CreateOptions {
    const WindowSettings& settings;
    const RgbaImageView& icon;
    HWND owner = nullptr;  // the `parent` window, when given
    const MessageWindow& loop;
    EventCallback on_event;
  };

  // Creates and (when the settings say so) shows the window. UI thread only.
  // Fails with the system's error code when the window cannot be created.
  static Result<std::shared_ptr<Win32ShellWindow>> Create(CreateOptions options);

  Win32ShellWindow(Key, const WindowSettings& settings, const MessageWindow& loop,
                   EventCallback on_event);
  // Destroys the native window if it still exists, without reporting it.
  ~Win32ShellWindow();
  Win32ShellWindow(const Win32ShellWindow&) = delete;
  Win32ShellWindow& operator=(const Win32ShellWindow&) = delete;

  const std::string& label() const { return label_; }
  // UI thread only; null once the window is destroyed.
  HWND handle() const { return window_.get(); }

  // UI thread only, as everything below.
  double scale_factor() const;
  Theme theme() const;
  WindowFlags flags() const;

  // State changes.
  void SetVisible(bool visible);
  void SetMaximized(bool maximized);
  void SetMinimized(bool minimized);
  // Borderless full screen on the window's current monitor, or back.
  void SetFullscreen(bool fullscreen);
  void SetAlwaysOnTop(bool on_top);
  void SetAlwaysOnBottom(bool on_bottom);
  void SetClosable(bool closable);
  // A theme of its own, or none to follow the system.
  void SetTheme(std::optional<Theme> theme);
  // Any other change of the state flags, applied as one difference.
  void EditFlags(std::function<void(WindowFlags&)> edit);
  // Changes the inner size limits (logical pixels); the window is fitted to
  // them.
  void EditSizeLimits(std::function<void(LogicalLimits&)> edit);
  // UI thread only.
  void SetIcon(const RgbaImageView& icon);
  // Destroys the window; the destroyed event follows.
  void Destroy();

  // For the window's content, on the UI thread: focus of the content, and
  // events it raises itself (file drags).
  void ReportFocus(bool focused);
  void Report(const WindowEvent& event);

 private:
  struct State {
    WindowFlags flags;
    double scale = 1.0;
    std::optional<Theme> configured_theme;
    Theme theme = Theme::kLight;
    bool keep_maximized = false;
    bool focused = false;
    std::optional<POINT> last_position;
    std::optional<PhysicalSize> last_size;
    // Where the window was before it went full screen.
    std::optional<RECT> windowed_rect;
    bool windowed_maximized = false;
    LogicalLimits limits;
  };

  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT Handle(UINT message, WPARAM wparam, LPARAM lparam);

  Result<void> CreateNative(const CreateOptions& options);
  // Runs `operation` now; fatal off the UI thread.
  void RunOnUiThread(const std::function<void(Win32ShellWindow&)>& operation);
  void ChangeFlags(const std::function<void(WindowFlags&)>& edit);
  void ApplyFlagChange(const WindowFlags& before, const WindowFlags& after);
  void ApplyFullscreen(bool fullscreen);
  void ApplyThemeChoice(std::optional<Theme> configured, bool report);
  void EnableCloseItem(bool enabled);
  FrameFacts CurrentFrame(UINT dpi) const;

  void OnMinMaxInfo(MINMAXINFO& info);
  std::optional<LRESULT> OnNonClientSize(WPARAM wparam, LPARAM lparam);
  void OnMoved();
  void OnSized(WPARAM kind, PhysicalSize client);
  void OnDpiChanged(UINT dpi, const RECT& suggested);
  void OnCloseRequested();
  WindowEvent Event(WindowEvent::Kind kind) const { return WindowEvent{kind, label_}; }
  CloseDecision Emit(const WindowEvent& event) const;

  const std::string label_;
  const WindowSettings settings_;
  const MessageWindow& loop_;
  const EventCallback on_event_;
  const std::uint32_t build_;

  State state_;

  // The icon outlives the window that shows it.
  UniqueIcon small_icon_;
  UniqueWindow window_;
};

}  // namespace pavo::win32
