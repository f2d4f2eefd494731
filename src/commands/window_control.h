// What the window, webview and app families ask of the application's
// windows and web views. The host implements it on its UI thread: every
// call returns at once, and its reply comes later, exactly once, from any
// thread. Sizes and positions in replies are physical pixels.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "commands/rgba_image.h"
#include "context/window_settings.h"
#include "support/result.h"

namespace pavo {

// The error with which a host says that it cannot do something at all on
// its platform (kind kUnavailable); the families answer "command
// <family>|<command> is not available on <os>" for it.
inline constexpr std::string_view kUnavailableOnThisPlatform = "unavailable on this platform";
inline Error UnavailableOnThisPlatform() {
  return Fail(std::string(kUnavailableOnThisPlatform), ErrorKind::kUnavailable);
}

struct PhysicalPosition {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const PhysicalPosition&) const = default;
};

struct PhysicalSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const PhysicalSize&) const = default;
};

// A size or position a page asks for: physical pixels, or logical ones that
// the host scales by the window's scale factor.
struct RequestedSize {
  double width = 0;
  double height = 0;
  bool logical = false;
  bool operator==(const RequestedSize&) const = default;
};
struct RequestedPosition {
  double x = 0;
  double y = 0;
  bool logical = false;
  bool operator==(const RequestedPosition&) const = default;
};

struct WindowState {
  std::string title;
  PhysicalPosition inner_position;
  PhysicalPosition outer_position;
  PhysicalSize inner_size;
  PhysicalSize outer_size;
  double scale_factor = 1.0;
  Theme theme = Theme::kLight;
  bool fullscreen = false;
  bool minimized = false;
  bool maximized = false;
  bool focused = false;
  bool decorated = true;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool visible = true;
  bool enabled = true;
  bool always_on_top = false;
};

struct Monitor {
  std::string name;
  PhysicalPosition position;
  PhysicalSize size;
  PhysicalPosition work_area_position;
  PhysicalSize work_area_size;
  double scale_factor = 1.0;
};

// The monitors as seen from one window.
struct MonitorLayout {
  std::vector<Monitor> monitors;
  std::optional<std::size_t> current;  // the window's monitor
  std::optional<std::size_t> primary;
  PhysicalPosition cursor;
};

struct WebviewState {
  PhysicalPosition position;  // within its window
  PhysicalSize size;
  double zoom = 1.0;
  bool visible = true;
};

enum class WindowAction {
  kShow,
  kHide,
  kMinimize,
  kUnminimize,
  kMaximize,
  kUnmaximize,
  kToggleMaximize,
  kCenter,
  kFocus,
  // As if the user closed it: the application decides (close-requested).
  kRequestClose,
  kDestroy,
  // Moves the window with the pointer while the primary button is down.
  kStartDragging,
  kRequestUserAttention,
  kCancelUserAttention,
};

enum class WindowFlag {
  kFullscreen,
  kAlwaysOnTop,
  kAlwaysOnBottom,
  kResizable,
  kMaximizable,
  kMinimizable,
  kClosable,
  kDecorations,
  kFocusable,
  kEnabled,
  kSkipTaskbar,
  kVisibleOnAllWorkspaces,
  kIgnoreCursorEvents,
  kContentProtected,
  kShadow,
};

enum class ResizeEdge {
  kEast,
  kNorth,
  kNorthEast,
  kNorthWest,
  kSouth,
  kSouthEast,
  kSouthWest,
  kWest,
};

struct SetWindowFlag {
  WindowFlag flag;
  bool value;
};
struct SetWindowTitle {
  std::string title;
};
struct SetWindowSize {
  RequestedSize size;
};
// The inner size limits; nothing lifts a limit.
struct SetMinimumSize {
  std::optional<RequestedSize> size;
};
struct SetMaximumSize {
  std::optional<RequestedSize> size;
};
struct SetWindowPosition {
  RequestedPosition position;
};
// Nothing follows the desktop's theme.
struct SetWindowTheme {
  std::optional<Theme> theme;
};
struct SetWindowIcon {
  std::shared_ptr<const RgbaImage> icon;
};
struct StartResizeDragging {
  ResizeEdge edge;
};
struct SetCursorPosition {
  RequestedPosition position;
};

using WindowChange = std::variant<WindowAction, SetWindowFlag, SetWindowTitle, SetWindowSize,
                                  SetMinimumSize, SetMaximumSize, SetWindowPosition, SetWindowTheme,
                                  SetWindowIcon, StartResizeDragging, SetCursorPosition>;

enum class WebviewAction { kShow, kHide, kFocus, kClose, kClearBrowsingData };

struct SetWebviewZoom {
  double factor;
};
struct SetWebviewBackground {
  Color color;
};
struct SetWebviewSize {
  RequestedSize size;
};
struct SetWebviewPosition {
  RequestedPosition position;
};
struct SetWebviewAutoResize {
  bool value;
};

using WebviewChange = std::variant<WebviewAction, SetWebviewZoom, SetWebviewBackground,
                                   SetWebviewSize, SetWebviewPosition, SetWebviewAutoResize>;

class WindowControl {
 public:
  template <typename T>
  using Reply = std::function<void(Result<T>)>;

  virtual ~WindowControl() = default;

  // The labels of the open windows.
  virtual void ListWindows(Reply<std::vector<std::string>> reply) = 0;
  // An unknown label fails with "window not found", and so on below.
  virtual void GetWindowState(const std::string& window_label, Reply<WindowState> reply) = 0;
  virtual void ChangeWindow(const std::string& window_label, WindowChange change,
                            Reply<void> reply) = 0;
  virtual void GetMonitors(const std::string& window_label, Reply<MonitorLayout> reply) = 0;
  // Web views by their own label ("webview not found").
  virtual void GetWebviewState(const std::string& webview_label, Reply<WebviewState> reply) = 0;
  virtual void ChangeWebview(const std::string& webview_label, WebviewChange change,
                             Reply<void> reply) = 0;
};

// For a host that offers no window control: every call fails with
// kUnavailableOnThisPlatform.
class UnavailableWindowControl : public WindowControl {
 public:
  void ListWindows(Reply<std::vector<std::string>> reply) override;
  void GetWindowState(const std::string&, Reply<WindowState> reply) override;
  void ChangeWindow(const std::string&, WindowChange, Reply<void> reply) override;
  void GetMonitors(const std::string&, Reply<MonitorLayout> reply) override;
  void GetWebviewState(const std::string&, Reply<WebviewState> reply) override;
  void ChangeWebview(const std::string&, WebviewChange, Reply<void> reply) override;
};

}  // namespace pavo
