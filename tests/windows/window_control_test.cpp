// The Windows host's window control on real windows: every change reaches
// the native window and shows in the state the host reports back.
#include <gtest/gtest.h>

#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <thread>

#include "host/win32/host.h"
#include "host/win32/webview_container.h"
#include "host/win32/window_control.h"
#include "message_pump.h"
#include "window_change_cases.h"

namespace pavo::win32 {
namespace {

using testing::PumpMessages;

// Runs one operation and the UI thread until its reply has come.
template <typename T>
Result<T> Await(const std::function<void(WindowControl::Reply<T>)>& call) {
  std::optional<Result<T>> reply;
  call([&reply](Result<T> result) { reply.emplace(std::move(result)); });
  // The reply is posted work; a bounded number of rounds keeps a lost
  // reply from hanging the suite.
  for (int round = 0; round < 2000 && !reply; ++round) {
    PumpMessages();
    if (!reply) Sleep(1);
  }
  if (!reply) return Fail("no reply");
  return std::move(*reply);
}

class WindowControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto host = Win32Host::Create(nullptr);
    ASSERT_TRUE(host.ok()) << host.error();
    host_ = std::move(host.value());
    control_ = host_->window_control();
  }

  void Open(const std::string& label, int width = 800, int height = 600) {
    WindowSettings settings;
    settings.label = label;
    settings.title = "Pavo";
    settings.width = width;
    settings.height = height;
    ASSERT_TRUE(host_->OpenWindow(settings, DefaultWindowIcon()).ok());
    PumpMessages();
  }

  Result<WindowState> State(const std::string& label) {
    return Await<WindowState>([&](auto reply) { control_->GetWindowState(label, reply); });
  }
  Result<void> Change(const std::string& label, WindowChange change) {
    return Await<void>([&](auto reply) { control_->ChangeWindow(label, change, reply); });
  }
  Result<MonitorLayout> Monitors(const std::string& label) {
    return Await<MonitorLayout>([&](auto reply) { control_->GetMonitors(label, reply); });
  }

  std::unique_ptr<Win32Host> host_;
  std::shared_ptr<WindowControl> control_;
};

TEST_F(WindowControlTest, ChangesShowInTheWindowsState) {
  using window_cases::WindowChangeCase;
  // The cases every host shares, and what only this host shows.
  std::vector<WindowChangeCase> cases = window_cases::SharedWindowChangeCases();
  const std::vector<WindowChangeCase> own = {
      {"physical inner size",
       {SetWindowSize{{640, 480, false}}},
       [](const WindowState& s) {
         EXPECT_EQ(s.inner_size, (pavo::PhysicalSize{640, 480}));
       }},
      {"logical inner size",
       {SetWindowSize{{500, 400, true}}},
       [](const WindowState& s) {
         EXPECT_EQ(s.inner_size,
                   (pavo::PhysicalSize{static_cast<std::uint32_t>(500 * s.scale_factor),
                                       static_cast<std::uint32_t>(400 * s.scale_factor)}));
       }},
      {"outer position",
       {SetWindowPosition{{100, 120, false}}},
       [](const WindowState& s) {
         EXPECT_EQ(s.outer_position, (PhysicalPosition{100, 120}));
       }},
      {"maximize",
       {WindowAction::kMaximize},
       [](const WindowState& s) { EXPECT_TRUE(s.maximized); }},
      {"unmaximize",
       {WindowAction::kMaximize, WindowAction::kUnmaximize},
       [](const WindowState& s) { EXPECT_FALSE(s.maximized); }},
      {"toggle maximize",
       {WindowAction::kToggleMaximize},
       [](const WindowState& s) { EXPECT_TRUE(s.maximized); }},
      {"minimize",
       {WindowAction::kMinimize},
       [](const WindowState& s) { EXPECT_TRUE(s.minimized); }},
      {"unminimize",
       {WindowAction::kMinimize, WindowAction::kUnminimize},
       [](const WindowState& s) { EXPECT_FALSE(s.minimized); }},
      {"full screen",
       {SetWindowFlag{WindowFlag::kFullscreen, true}},
       [](const WindowState& s) { EXPECT_TRUE(s.fullscreen); }},
      {"full screen and back",
       {SetWindowFlag{WindowFlag::kFullscreen, true},
        SetWindowFlag{WindowFlag::kFullscreen, false}},
       [](const WindowState& s) {
         EXPECT_FALSE(s.fullscreen);
         EXPECT_EQ(s.inner_size, (pavo::PhysicalSize{800, 600}));
       }},
      {"always on top",
       {SetWindowFlag{WindowFlag::kAlwaysOnTop, true}},
       [](const WindowState& s) { EXPECT_TRUE(s.always_on_top); }},
      {"not maximizable",
       {SetWindowFlag{WindowFlag::kMaximizable, false}},
       [](const WindowState& s) { EXPECT_FALSE(s.maximizable); }},
      {"not minimizable",
       {SetWindowFlag{WindowFlag::kMinimizable, false}},
       [](const WindowState& s) { EXPECT_FALSE(s.minimizable); }},
      {"minimum size grows the window",
       {SetMinimumSize{RequestedSize{900, 700, false}}},
       [](const WindowState& s) {
         EXPECT_GE(s.inner_size.width, 900u);
         EXPECT_GE(s.inner_size.height, 700u);
       }},
      {"maximum size shrinks the window",
       {SetMaximumSize{RequestedSize{400, 300, false}}},
       [](const WindowState& s) {
         EXPECT_LE(s.inner_size.width, 400u);
         EXPECT_LE(s.inner_size.height, 300u);
       }},
      {"maximum size limits later sizes",
       {SetMaximumSize{RequestedSize{400, 300, false}}, SetWindowSize{{1000, 1000, false}}},
       [](const WindowState& s) { EXPECT_LE(s.inner_size.width, 400u); }},
      {"lifted maximum size",
       {SetMaximumSize{RequestedSize{400, 300, false}}, SetMaximumSize{std::nullopt},
        SetWindowSize{{700, 500, false}}},
       [](const WindowState& s) {
         EXPECT_EQ(s.inner_size, (pavo::PhysicalSize{700, 500}));
       }},
  };
  cases.insert(cases.end(), own.begin(), own.end());
  int index = 0;
  for (const WindowChangeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string label = "case" + std::to_string(index++);
    Open(label);
    for (const WindowChange& change : c.changes) {
      auto changed = Change(label, change);
      ASSERT_TRUE(changed.ok()) << changed.error();
    }
    auto state = State(label);
    ASSERT_TRUE(state.ok()) << state.error();
    c.check(state.value());
    ASSERT_TRUE(Change(label, WindowAction::kDestroy).ok());
  }
}

TEST_F(WindowControlTest, CenterPutsTheWindowInTheMiddleOfItsWorkArea) {
  Open("main");
  ASSERT_TRUE(Change("main", WindowAction::kCenter).ok());
  auto state = State("main");
  auto layout = Monitors("main");
  ASSERT_TRUE(state.ok() && layout.ok());
  ASSERT_TRUE(layout->current);
  const Monitor& monitor = layout->monitors[*layout->current];
  const auto middle = [](std::int32_t start, std::uint32_t length) {
    return start + static_cast<std::int32_t>(length / 2);
  };
  EXPECT_NEAR(middle(state->outer_position.x, state->outer_size.width),
              middle(monitor.work_area_position.x, monitor.work_area_size.width), 1);
  EXPECT_NEAR(middle(state->outer_position.y, state->outer_size.height),
              middle(monitor.work_area_position.y, monitor.work_area_size.height), 1);
}

TEST_F(WindowControlTest, StateReportsTheWindowAsCreated) {
  Open("main", 640, 480);
  auto state = State("main");
  ASSERT_TRUE(state.ok()) << state.error();
  EXPECT_EQ(state->title, "Pavo");
  EXPECT_EQ(state->inner_size, (pavo::PhysicalSize{640, 480}));
  EXPECT_GE(state->outer_size.width, state->inner_size.width);
  EXPECT_TRUE(state->visible);
  EXPECT_TRUE(state->decorated);
  EXPECT_TRUE(state->resizable);
  EXPECT_TRUE(state->closable);
  EXPECT_TRUE(state->enabled);
  EXPECT_FALSE(state->maximized);
  EXPECT_FALSE(state->minimized);
  EXPECT_FALSE(state->fullscreen);
  EXPECT_GT(state->scale_factor, 0.0);
}

TEST_F(WindowControlTest, ListsTheOpenWindows) {
  Open("main");
  Open("second");
  auto labels = Await<std::vector<std::string>>([&](auto reply) { control_->ListWindows(reply); });
  ASSERT_TRUE(labels.ok());
  EXPECT_EQ(labels.value(), (std::vector<std::string>{"main", "second"}));
}

TEST_F(WindowControlTest, MonitorsHaveAPrimaryAndTheWindowsOwn) {
  Open("main");
  auto layout = Monitors("main");
  ASSERT_TRUE(layout.ok()) << layout.error();
  ASSERT_FALSE(layout->monitors.empty());
  ASSERT_TRUE(layout->primary);
  ASSERT_TRUE(layout->current);
  for (const Monitor& monitor : layout->monitors) {
    EXPECT_GT(monitor.size.width, 0u);
    EXPECT_LE(monitor.work_area_size.height, monitor.size.height);
    EXPECT_GT(monitor.scale_factor, 0.0);
  }
}

TEST_F(WindowControlTest, RequestedCloseGoesThroughTheClosePath) {
  Open("main");
  auto window = host_->FindNativeWindow("main");
  ASSERT_TRUE(Change("main", WindowAction::kRequestClose).ok());
  PumpMessages();
  // Without an application to keep it, the window goes.
  EXPECT_EQ(window->handle(), nullptr);
  auto state = State("main");
  ASSERT_FALSE(state.ok());
  EXPECT_EQ(state.error(), "window not found");
}

TEST_F(WindowControlTest, ChangesFromAnotherThreadArePostedToTheWindowsThread) {
  Open("main");
  std::optional<Result<void>> reply;
  std::thread([&] {
    control_->ChangeWindow("main", SetWindowTitle{"from afar"},
                           [&](Result<void> result) { reply.emplace(std::move(result)); });
  }).join();
  EXPECT_FALSE(reply);  // nothing has run yet: the work waits for the UI thread
  auto state = State("main");
  ASSERT_TRUE(reply && reply->ok());
  EXPECT_EQ(state->title, "from afar");
}

TEST_F(WindowControlTest, FailuresNameWhatIsMissing) {
  Open("main");
  struct Case {
    const char* name;
    std::function<Result<void>()> call;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"unknown window", [&] { return Change("nope", WindowAction::kShow); }, "window not found"},
      {"unknown web view",
       [&] {
         return Await<void>(
             [&](auto reply) { control_->ChangeWebview("nope", WebviewAction::kShow, reply); });
       },
       "webview not found"},
      {"window without a web view",
       [&] {
         return Await<void>(
             [&](auto reply) { control_->ChangeWebview("main", WebviewAction::kFocus, reply); });
       },
       "webview not found"},
      {"all workspaces",
       [&] {
         return Change("main", SetWindowFlag{WindowFlag::kVisibleOnAllWorkspaces, true});
       },
       std::string(kUnavailableOnThisPlatform)},
      {"dragging without a pressed button",
       [&] { return Change("main", WindowAction::kStartDragging); },
       "the primary mouse button is not pressed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = c.call();
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), c.error);
  }
}

// Content that is only the web view's container window, as the web view
// host makes it.
class ContainerFactory : public WebviewFactory {
 public:
  class Content : public WindowContent {
   public:
    explicit Content(std::unique_ptr<WebviewContainer> container)
        : container_(std::move(container)) {}
    void OnWindowEvent(const WindowEvent&) override {}

   private:
    std::unique_ptr<WebviewContainer> container_;
  };

  void PrepareProcess() override {}
  Result<std::unique_ptr<WindowContent>> CreateContent(
      Win32Window& window, const WindowSettings&,
      std::shared_ptr<const WebviewEnvironment>) override {
    auto container = WebviewContainer::Create(window.handle(), true, [] {});
    if (!container) return Fail(container.error());
    return std::unique_ptr<WindowContent>(std::make_unique<Content>(std::move(container.value())));
  }
};

TEST(WindowControl, WebviewCommandsActOnTheContainerOfTheWindowsWebview) {
  auto created = Win32Host::Create(std::make_unique<ContainerFactory>());
  ASSERT_TRUE(created.ok()) << created.error();
  auto host = std::move(created.value());
  host->UseWebviewEnvironment(std::make_shared<WebviewEnvironment>());
  WindowSettings settings;
  settings.width = 640;
  settings.height = 480;
  ASSERT_TRUE(host->OpenWindow(settings, DefaultWindowIcon()).ok());
  PumpMessages();
  auto control = host->window_control();
  auto state = [&] {
    return Await<WebviewState>([&](auto reply) { control->GetWebviewState("main", reply); });
  };
  auto change = [&](WebviewChange what) {
    return Await<void>([&](auto reply) { control->ChangeWebview("main", what, reply); });
  };

  auto shown = state();
  ASSERT_TRUE(shown.ok()) << shown.error();
  EXPECT_EQ(shown->position, (PhysicalPosition{0, 0}));
  EXPECT_EQ(shown->size, (pavo::PhysicalSize{640, 480}));
  EXPECT_TRUE(shown->visible);

  ASSERT_TRUE(change(WebviewAction::kHide).ok());
  EXPECT_FALSE(state()->visible);
  ASSERT_TRUE(change(WebviewAction::kShow).ok());
  EXPECT_TRUE(state()->visible);
  EXPECT_TRUE(change(WebviewAction::kFocus).ok());

  // What needs the web view's controller is not offered on this host.
  for (const WebviewChange& what :
       {WebviewChange{SetWebviewZoom{2.0}}, WebviewChange{WebviewAction::kClearBrowsingData},
        WebviewChange{SetWebviewSize{{10, 10, false}}}}) {
    auto refused = change(what);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), kUnavailableOnThisPlatform);
  }

  ASSERT_TRUE(change(WebviewAction::kClose).ok());
  auto closed = state();
  ASSERT_FALSE(closed.ok());
  EXPECT_EQ(closed.error(), "webview not found");
  // The window stays without its web view.
  auto window = Await<WindowState>([&](auto reply) { control->GetWindowState("main", reply); });
  EXPECT_TRUE(window.ok());
}

TEST(WindowControl, OutlivingItsHostAnswersThatTheWindowSystemStopped) {
  std::shared_ptr<WindowControl> control;
  {
    auto host = Win32Host::Create(nullptr);
    ASSERT_TRUE(host.ok()) << host.error();
    control = host.value()->window_control();
  }
  std::optional<Result<std::vector<std::string>>> reply;
  control->ListWindows([&](auto result) { reply.emplace(std::move(result)); });
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->error(), "the window system has stopped");
}

}  // namespace
}  // namespace pavo::win32
