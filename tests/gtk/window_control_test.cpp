// The Linux host's window control on real GTK windows: the window changes
// every host shows alike reach the window, show in its state and raise the
// events they must.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "host/gtk/gobject_ptr.h"
#include "host/gtk/host.h"
#include "window_change_cases.h"

namespace pavo::gtk {
namespace {

class CaseRunner : public HostDelegate {
 public:
  explicit CaseRunner(GtkHost& host) : host_(host) {}

  void OnReady() override {
    RunCases();
    // The last window gone ends the run.
    for (const std::string& label : labels_) host_.DestroyWindow(label);
    if (labels_.empty()) gtk_main_quit();
  }
  CloseDecision OnWindowEvent(const WindowEvent& event) override {
    events_.push_back(event);
    return CloseDecision::kClose;
  }

 private:
  void RunCases() {
    auto control = host_.window_control();
    int index = 0;
    for (const auto& c : window_cases::SharedWindowChangeCases()) {
      SCOPED_TRACE(c.name);
      WindowSettings settings;
      settings.label = "case" + std::to_string(index++);
      settings.title = "Pavo";
      ASSERT_TRUE(host_.OpenWindow(settings, DefaultWindowIcon()).ok());
      labels_.push_back(settings.label);
      for (const WindowChange& change : c.changes) {
        auto changed =
            Await<void>([&](auto reply) { control->ChangeWindow(settings.label, change, reply); });
        ASSERT_TRUE(changed.ok()) << changed.error();
      }
      auto state =
          Await<WindowState>([&](auto reply) { control->GetWindowState(settings.label, reply); });
      ASSERT_TRUE(state.ok()) << state.error();
      c.check(state.value());
      EXPECT_EQ(window_cases::ComparedEvents(events_, settings.label), c.events);
    }
  }

  // Runs one operation and the loop until its reply has come; a bounded
  // number of rounds keeps a lost reply from hanging the suite. The reply
  // owns its slot, so one that comes after the rounds writes nowhere stale.
  template <typename T>
  static Result<T> Await(const std::function<void(WindowControl::Reply<T>)>& call) {
    auto reply = std::make_shared<std::optional<Result<T>>>();
    call([reply](Result<T> result) { reply->emplace(std::move(result)); });
    for (int round = 0; round < 2000 && !*reply; ++round) {
      if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
    }
    if (!*reply) return Fail("no reply");
    return std::move(**reply);
  }

  GtkHost& host_;
  std::vector<std::string> labels_;
  std::vector<WindowEvent> events_;
};

// Once destroyed, a window hands out no native window and ignores changes:
// its object outlives the native one until the host drops it.
TEST(GtkShellWindow, NothingReachesTheNativeWindowOnceItIsGone) {
  ASSERT_TRUE(CreatePlatformHost().ok());
  DesktopTheme desktop;
  WindowSettings settings;
  settings.label = "gone";
  settings.visible = false;
  std::vector<WindowEvent::Kind> events;
  GtkShellWindow window(settings, DefaultWindowIcon(), desktop, [&](const WindowEvent& event) {
    events.push_back(event.kind);
    return CloseDecision::kClose;
  });
  ASSERT_NE(window.native(), nullptr);
  window.Destroy();
  EXPECT_EQ(window.native(), nullptr);
  EXPECT_FALSE(window.alive());
  EXPECT_EQ(window.scale_factor(), 1.0);
  window.SetTheme(window.theme() == Theme::kDark ? Theme::kLight : Theme::kDark);
  window.SetFullscreen(true);
  window.SetMinimumSize(GtkShellWindow::Size{100, 100});
  window.OnDesktopThemeChanged();
  window.Destroy();
  EXPECT_EQ(events, std::vector<WindowEvent::Kind>{WindowEvent::Kind::kDestroyed});
}

// The desktop turning dark reaches the windows that follow it, as a
// theme change they report, and leaves a window with a theme of its own
// alone. The suite runs on GSettings' memory backend, so the desktop's
// setting starts at its default (light) and the test may change it.
class DesktopThemeRunner : public HostDelegate {
 public:
  explicit DesktopThemeRunner(GtkHost& host) : host_(host) {}

  void OnReady() override {
    WindowSettings follows;
    follows.label = "follows";
    WindowSettings themed;
    themed.label = "themed";
    themed.theme = Theme::kLight;
    ASSERT_TRUE(host_.OpenWindow(follows, DefaultWindowIcon()).ok());
    ASSERT_TRUE(host_.OpenWindow(themed, DefaultWindowIcon()).ok());
    GObjectPtr<GSettings> desktop(g_settings_new("org.gnome.desktop.interface"));
    for (const char* scheme : {"prefer-dark", "default"}) {
      const std::size_t before = events_.size();
      g_settings_set_string(desktop.get(), "color-scheme", scheme);
      for (int round = 0; round < 2000 && events_.size() == before; ++round) {
        if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
      }
      states_.push_back({ThemeOf(host_, "follows"), ThemeOf(host_, "themed")});
    }
    host_.DestroyWindow("follows");
    host_.DestroyWindow("themed");
  }
  CloseDecision OnWindowEvent(const WindowEvent& event) override {
    events_.push_back(event);
    return CloseDecision::kClose;
  }

  std::vector<WindowEvent> events_;
  std::vector<std::pair<Theme, Theme>> states_;  // (follows, themed) after each change

 private:
  static Theme ThemeOf(GtkHost& host, const std::string& label) {
    GtkShellWindow* window = host.FindWindow(label);
    return window ? window->theme() : Theme::kLight;
  }

  GtkHost& host_;
};

TEST(GtkShellWindow, TheDesktopsThemeReachesTheWindowsThatFollowIt) {
  ASSERT_STREQ(g_getenv("GSETTINGS_BACKEND"), "memory");
  auto created = CreatePlatformHost();
  ASSERT_TRUE(created.ok()) << created.error();
  auto& host = static_cast<GtkHost&>(*created.value());
  DesktopThemeRunner runner(host);
  EXPECT_EQ(host.Run(runner), 0);
  using window_cases::ExpectedEvent;
  const std::vector<ExpectedEvent> follows{{WindowEvent::Kind::kThemeChanged, Theme::kDark},
                                           {WindowEvent::Kind::kThemeChanged, Theme::kLight}};
  EXPECT_EQ(window_cases::ComparedEvents(runner.events_, "follows"), follows);
  EXPECT_TRUE(window_cases::ComparedEvents(runner.events_, "themed").empty());
  const std::vector<std::pair<Theme, Theme>> states{{Theme::kDark, Theme::kLight},
                                                    {Theme::kLight, Theme::kLight}};
  EXPECT_EQ(runner.states_, states);
}

TEST(GtkWindowControl, SharedChangesShowInTheWindowsState) {
  auto created = CreatePlatformHost();
  ASSERT_TRUE(created.ok()) << created.error();
  auto& host = static_cast<GtkHost&>(*created.value());
  CaseRunner runner(host);
  EXPECT_EQ(host.Run(runner), 0);
}

}  // namespace
}  // namespace pavo::gtk
