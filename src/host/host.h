// The one interface a platform implements: the event loop, its windows and
// (through them) the web views. The start-up sequence drives a Host; the
// core never sees one.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "commands/base_directory.h"
#include "commands/window_control.h"
#include "context/default_icon.h"
#include "context/window_settings.h"
#include "support/result.h"

namespace pavo {

struct AppContext;
class InvokeTransport;
struct RunScripts;
class TaskRunner;
class WebviewRegistry;

// Something that happened to a native window, on the UI thread. Sizes and
// positions are physical pixels; drag positions are window client
// coordinates.
struct WindowEvent {
  enum class Kind {
    kMoved,
    kResized,
    kFocused,
    kBlurred,
    kScaleChanged,
    kThemeChanged,
    kCloseRequested,
    kDestroyed,
    kDragEntered,
    kDragOver,
    kDropped,
    kDragLeft,
  };
  Kind kind;
  std::string window_label;
  std::int32_t x = 0, y = 0;            // kMoved
  std::uint32_t width = 0, height = 0;  // kResized, kScaleChanged (new inner size)
  double scale_factor = 1.0;            // kScaleChanged
  Theme theme = Theme::kLight;          // kThemeChanged
  std::vector<std::string> paths;       // kDragEntered, kDropped
  double drag_x = 0, drag_y = 0;        // drag events

  // A file drag event (kDragEntered ... kDragLeft) at `x`, `y`, the window's
  // client coordinates in physical pixels.
  static WindowEvent FileDrag(Kind kind, std::string window_label, std::vector<std::string> paths,
                              double x, double y) {
    WindowEvent event{kind, std::move(window_label)};
    event.paths = std::move(paths);
    event.drag_x = x;
    event.drag_y = y;
    return event;
  }
};

// What the application answers to a close request.
enum class CloseDecision { kClose, kKeepOpen };

// Asked before every navigation with its URL; false cancels it.
using NavigationCheck = std::function<bool(const std::string& url)>;

// What a host needs to give its web views the page bridge: built once by
// start-up after the command families, shared read-only afterwards.
struct WebviewEnvironment {
  std::shared_ptr<const AppContext> context;
  std::shared_ptr<const RunScripts> scripts;
  std::shared_ptr<const InvokeTransport> transport;
  // Web views are added when created and removed when gone.
  std::shared_ptr<WebviewRegistry> webviews;
  // Runs the local asset requests.
  std::shared_ptr<TaskRunner> tasks;
  // Asked before every navigation of every web view; false cancels it.
  // Empty allows everything.
  NavigationCheck allow_navigation;
};

class HostDelegate {
 public:
  virtual ~HostDelegate() = default;
  // The loop is running: windows may be created now. Called once.
  virtual void OnReady() = 0;
  // Called for every window event; the answer matters for kCloseRequested.
  virtual CloseDecision OnWindowEvent(const WindowEvent& event) = 0;
};

class Host {
 public:
  virtual ~Host() = default;

  // From now on every window gets a web view with the page bridge, which
  // navigates to the window's URL. Without it windows stay empty.
  virtual void UseWebviewEnvironment(std::shared_ptr<const WebviewEnvironment> environment) = 0;

  // Creates a native window from its settings and then, with a web view
  // environment, its web view (main thread only).
  virtual Result<void> OpenWindow(const WindowSettings& settings, const RgbaImageView& icon) = 0;
  virtual void DestroyWindow(const std::string& label) = 0;

  // Runs the loop until the last window is gone; returns the exit code.
  virtual int Run(HostDelegate& delegate) = 0;

  // The user's folders, for the path commands (any thread). A host that
  // does not know them answers none, and those commands fail.
  virtual KnownFolders known_folders() const { return {}; }
  // The window and web view operations of the command families; each runs
  // on the UI thread and replies from there. The default does none of them:
  // every one answers that it is not available on this platform.
  virtual std::shared_ptr<WindowControl> window_control() {
    return std::make_shared<UnavailableWindowControl>();
  }
};

// Creates the platform's host on the calling thread, which must be the
// process's first thread. Each host implementation defines it.
Result<std::unique_ptr<Host>> CreatePlatformHost();

}  // namespace pavo
