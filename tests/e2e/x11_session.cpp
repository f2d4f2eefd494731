#include "x11_session.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

namespace pavo::testing {

namespace {

// Windows of other clients come and go while the tree is walked; a window
// destroyed between XQueryTree and the next request is a BadWindow error,
// which Xlib's default handler answers by exiting the process. The request
// then simply fails, and the walk goes on without that window.
int IgnoreError(Display*, XErrorEvent*) { return 0; }

}  // namespace

X11Session::X11Session() : display_(XOpenDisplay(nullptr)) { XSetErrorHandler(IgnoreError); }

X11Session::~X11Session() {
  if (display_) XCloseDisplay(display_);
}

std::optional<::Window> X11Session::FindViewable(::Window root, const std::string& title) {
  ::Window root_return, parent;
  ::Window* children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display_, root, &root_return, &parent, &children, &count)) return std::nullopt;
  std::optional<::Window> found;
  for (unsigned i = 0; i < count && !found; ++i) {
    XWindowAttributes attributes;
    char* name = nullptr;
    if (XGetWindowAttributes(display_, children[i], &attributes) &&
        attributes.map_state == IsViewable && XFetchName(display_, children[i], &name) && name) {
      if (title == name) found = children[i];
    }
    if (name) XFree(name);
    if (!found) found = FindViewable(children[i], title);
  }
  if (children) XFree(children);
  return found;
}

std::optional<::Window> X11Session::WaitForWindow(const std::string& title,
                                                  std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (auto window = FindViewable(DefaultRootWindow(display_), title)) return window;
    // Short enough for the start-up benchmark to measure with it.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return std::nullopt;
}

WindowGeometry X11Session::ClientSize(::Window window) {
  XWindowAttributes attributes;
  XGetWindowAttributes(display_, window, &attributes);
  return {attributes.width, attributes.height};
}

SizeHints X11Session::NormalHints(::Window window) {
  SizeHints out;
  XSizeHints hints{};
  long supplied = 0;
  if (!XGetWMNormalHints(display_, window, &hints, &supplied)) return out;
  if (hints.flags & PMinSize) out.min = WindowGeometry{hints.min_width, hints.min_height};
  if (hints.flags & PMaxSize) out.max = WindowGeometry{hints.max_width, hints.max_height};
  return out;
}

std::vector<WindowGeometry> X11Session::IconSizes(::Window window) {
  std::vector<WindowGeometry> sizes;
  Atom icon = XInternAtom(display_, "_NET_WM_ICON", False);
  Atom type;
  int format;
  unsigned long items = 0, remaining = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display_, window, icon, 0, 1 << 20, False, XA_CARDINAL, &type, &format,
                         &items, &remaining, &data) != Success ||
      !data) {
    return sizes;
  }
  // Format 32 properties come back as longs: width, height, then pixels.
  const long* values = reinterpret_cast<const long*>(data);
  for (unsigned long i = 0; i + 2 <= items;) {
    long width = values[i], height = values[i + 1];
    sizes.push_back({static_cast<int>(width), static_cast<int>(height)});
    i += 2 + static_cast<unsigned long>(width * height);
  }
  XFree(data);
  return sizes;
}

void X11Session::RequestClose(::Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display_, window, False, NoEventMask, &event);
  XFlush(display_);
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv) {
  pid_ = fork();
  if (pid_ == 0) {
    std::vector<char*> args;
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0 && !reaped_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

bool ChildProcess::running() {
  if (reaped_) return false;
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) == pid_) {
    reaped_ = true;
    return false;
  }
  return true;
}

std::optional<int> ChildProcess::WaitForExit(std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      reaped_ = true;
      if (WIFEXITED(status)) return WEXITSTATUS(status);
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return std::nullopt;
}

}  // namespace pavo::testing
