// A window control for family tests: fixed windows and web views, answers
// at once, and a readable record of every change asked for.
#pragma once

#include <map>
#include <string>
#include <variant>
#include <vector>

#include "commands/window_control.h"

namespace pavo::commands_test {

inline std::string Describe(const RequestedSize& size) {
  return std::to_string(static_cast<int>(size.width)) + "x" +
         std::to_string(static_cast<int>(size.height)) + (size.logical ? " logical" : "");
}
inline std::string Describe(const RequestedPosition& position) {
  return std::to_string(static_cast<int>(position.x)) + "," +
         std::to_string(static_cast<int>(position.y)) + (position.logical ? " logical" : "");
}

inline const char* Name(WindowAction action) {
  const char* kNames[] = {"show",
                          "hide",
                          "minimize",
                          "unminimize",
                          "maximize",
                          "unmaximize",
                          "toggle-maximize",
                          "center",
                          "focus",
                          "request-close",
                          "destroy",
                          "start-dragging",
                          "request-attention",
                          "cancel-attention"};
  return kNames[static_cast<int>(action)];
}
inline const char* Name(WindowFlag flag) {
  const char* kNames[] = {
      "fullscreen",   "always-on-top",  "always-on-bottom", "resizable",         "maximizable",
      "minimizable",  "closable",       "decorations",      "focusable",         "enabled",
      "skip-taskbar", "all-workspaces", "ignore-cursor",    "content-protected", "shadow"};
  return kNames[static_cast<int>(flag)];
}
inline const char* Name(WebviewAction action) {
  const char* kNames[] = {"show", "hide", "focus", "close", "clear-data"};
  return kNames[static_cast<int>(action)];
}

inline std::string Describe(const WindowChange& change) {
  struct Visitor {
    std::string operator()(WindowAction action) { return Name(action); }
    std::string operator()(const SetWindowFlag& set) {
      return std::string(Name(set.flag)) + (set.value ? " on" : " off");
    }
    std::string operator()(const SetWindowTitle& set) { return "title " + set.title; }
    std::string operator()(const SetWindowSize& set) { return "size " + Describe(set.size); }
    std::string operator()(const SetMinimumSize& set) {
      return "min " + (set.size ? Describe(*set.size) : "none");
    }
    std::string operator()(const SetMaximumSize& set) {
      return "max " + (set.size ? Describe(*set.size) : "none");
    }
    std::string operator()(const SetWindowPosition& set) {
      return "position " + Describe(set.position);
    }
    std::string operator()(const SetWindowTheme& set) {
      return std::string("theme ") + (!set.theme                   ? "system"
                                      : *set.theme == Theme::kDark ? "dark"
                                                                   : "light");
    }
    std::string operator()(const SetWindowIcon& set) {
      return "icon " + std::to_string(set.icon->width()) + "x" + std::to_string(set.icon->height());
    }
    std::string operator()(const StartResizeDragging& set) {
      return "resize-drag " + std::to_string(static_cast<int>(set.edge));
    }
    std::string operator()(const SetCursorPosition& set) {
      return "cursor " + Describe(set.position);
    }
  };
  return std::visit(Visitor{}, change);
}

inline std::string Describe(const WebviewChange& change) {
  struct Visitor {
    std::string operator()(WebviewAction action) { return Name(action); }
    std::string operator()(const SetWebviewZoom& set) {
      return "zoom " + std::to_string(set.factor).substr(0, 4);
    }
    std::string operator()(const SetWebviewBackground& set) {
      return "background " + std::to_string(set.color.red) + "," + std::to_string(set.color.green) +
             "," + std::to_string(set.color.blue) + "," + std::to_string(set.color.alpha);
    }
    std::string operator()(const SetWebviewSize& set) { return "size " + Describe(set.size); }
    std::string operator()(const SetWebviewPosition& set) {
      return "position " + Describe(set.position);
    }
    std::string operator()(const SetWebviewAutoResize& set) {
      return std::string("auto-resize ") + (set.value ? "on" : "off");
    }
  };
  return std::visit(Visitor{}, change);
}

class FakeWindowControl : public WindowControl {
 public:
  std::map<std::string, WindowState> windows;
  std::map<std::string, WebviewState> webviews;
  MonitorLayout monitors;
  // "<label>: <change>" for every change asked for, in order.
  std::vector<std::string> changes;
  // Changes of this window fail with this text.
  std::string failing_window;
  std::string failure = "the window system refused";

  void ListWindows(Reply<std::vector<std::string>> reply) override {
    std::vector<std::string> labels;
    for (const auto& [label, state] : windows) labels.push_back(label);
    reply(labels);
  }
  void GetWindowState(const std::string& label, Reply<WindowState> reply) override {
    auto found = windows.find(label);
    if (found == windows.end()) return reply(Fail("window not found"));
    reply(found->second);
  }
  void ChangeWindow(const std::string& label, WindowChange change, Reply<void> reply) override {
    if (!windows.count(label)) return reply(Fail("window not found"));
    changes.push_back(label + ": " + Describe(change));
    if (label == failing_window) return reply(Fail(failure));
    reply({});
  }
  void GetMonitors(const std::string& label, Reply<MonitorLayout> reply) override {
    if (!windows.count(label)) return reply(Fail("window not found"));
    reply(monitors);
  }
  void GetWebviewState(const std::string& label, Reply<WebviewState> reply) override {
    auto found = webviews.find(label);
    if (found == webviews.end()) return reply(Fail("webview not found"));
    reply(found->second);
  }
  void ChangeWebview(const std::string& label, WebviewChange change, Reply<void> reply) override {
    if (!webviews.count(label)) return reply(Fail("webview not found"));
    changes.push_back(label + ": " + Describe(change));
    reply({});
  }
};

}  // namespace pavo::commands_test
