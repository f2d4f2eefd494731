// Test helper: talks to the X server the tests run under, to find the
// program's windows, read their properties and ask them to close, the way
// a window manager would.
#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace pavo::testing {

struct WindowGeometry {
  int width = 0;
  int height = 0;
};

struct SizeHints {
  std::optional<WindowGeometry> min;
  std::optional<WindowGeometry> max;
};

class X11Session {
 public:
  X11Session();
  ~X11Session();
  X11Session(const X11Session&) = delete;
  X11Session& operator=(const X11Session&) = delete;

  bool connected() const { return display_ != nullptr; }
  // Waits for a viewable top-level window with this title.
  std::optional<::Window> WaitForWindow(const std::string& title,
                                        std::chrono::milliseconds timeout);
  WindowGeometry ClientSize(::Window window);
  SizeHints NormalHints(::Window window);
  // Sizes of the images in _NET_WM_ICON.
  std::vector<WindowGeometry> IconSizes(::Window window);
  // Sends WM_DELETE_WINDOW, as a window manager's close button does.
  void RequestClose(::Window window);

 private:
  std::optional<::Window> FindViewable(::Window root, const std::string& title);
  Display* display_ = nullptr;
};

// Starts a program and reaps it.
class ChildProcess {
 public:
  explicit ChildProcess(const std::vector<std::string>& argv);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // The exit status, or nothing when the process has not ended in time (it
  // is then killed) or ended by a signal.
  std::optional<int> WaitForExit(std::chrono::milliseconds timeout);
  bool running();

 private:
  int pid_ = -1;
  bool reaped_ = false;
};

}  // namespace pavo::testing
