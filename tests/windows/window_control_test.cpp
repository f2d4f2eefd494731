// The Windows host's window control on real windows: every change reaches
// the native window and shows in the state the host reports back.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <thread>

#include "host/win32/host.h"
#include "host/win32/webview2/callback.h"
#include "host/win32/webview2/runtime_loader.h"
#include "host/win32/webview_container.h"
#include "host/win32/webview_runtime_control.h"
#include "host/win32/window_control.h"
#include "support/os/windows/wide_text.h"
#include "message_pump.h"
#include "standin_registration.h"
#include "window_change_cases.h"

namespace pavo::win32 {
namespace {

using testing::PumpMessages;

// Runs one operation and the UI thread until its reply has come. The reply
// owns its slot, so one that comes after the wait gives up writes nowhere
// stale.
template <typename T>
Result<T> Await(const std::function<void(WindowControl::Reply<T>)>& call) {
  // The optional says whether a reply has come, the Result inside it whether the operation worked.
  auto reply = std::make_shared<std::optional<Result<T>>>();
  // A reply given during the call itself is fine too: the loop below is then skipped and no
  // messages are pumped.
  call([reply](Result<T> result) { reply->emplace(std::move(result)); });
  // The reply is posted work; a bounded number of rounds keeps a lost
  // reply from hanging the suite.
  for (int round = 0; round < 2000 && !*reply; ++round) {
    PumpMessages();
    // Sleeps only while there is nothing yet, so the 2000 rounds amount to at least about two
    // seconds before the wait gives up.
    if (!*reply) Sleep(1);
  }
  if (!*reply) return Fail("no reply");
  return std::move(**reply);
}

// Window content that only records the window's events, which the host
// hands every content before the application sees them.
class EventRecorder : public WebviewFactory {
 public:
  // The list is shared between the test, this factory and every content it makes, so the test can
  // still read events after a window and its content are gone.
  explicit EventRecorder(std::shared_ptr<std::vector<WindowEvent>> events)
      : events_(std::move(events)) {}
  void PrepareProcess() override {}
  Result<std::unique_ptr<WindowContent>> CreateContent(
      Win32ShellWindow&, const WindowSettings&,
      std::shared_ptr<const WebviewEnvironment>) override {
    // Converted to the base pointer by hand, because the return would otherwise need two
    // user-defined conversions in a row.
    return std::unique_ptr<WindowContent>(std::make_unique<Content>(events_));
  }

 private:
  struct Content : WindowContent {
    explicit Content(std::shared_ptr<std::vector<WindowEvent>> recorded)
        : events(std::move(recorded)) {}
    void OnWindowEvent(const WindowEvent& event) override { events->push_back(event); }
    std::shared_ptr<std::vector<WindowEvent>> events;
  };
  std::shared_ptr<std::vector<WindowEvent>> events_;
};

// Gives each test a host of its own on the test's thread. State, Change and Monitors make the
// control's asynchronous calls look synchronous by pumping that thread until the reply is there,
// so they must be called from it.
class WindowControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto host = Win32Host::Create(std::make_unique<EventRecorder>(events_));
    // A fatal failure in SetUp keeps the test body from running, so the tests can use host_ and
    // control_ without checking them.
    ASSERT_TRUE(host.ok()) << host.error();
    host_ = std::move(host.value());
    // An empty environment will do, since EventRecorder ignores the one it is given.
    host_->UseWebviewEnvironment(std::make_shared<WebviewEnvironment>());
    control_ = host_->window_control();
  }

  void Open(const std::string& label, int width = 800, int height = 600) {
    WindowSettings settings;
    settings.label = label;
    settings.title = "Pavo";
    settings.width = width;
    settings.height = height;
    // A failure here leaves only this helper. The test goes on, and its next call for the label
    // reports the missing window.
    ASSERT_TRUE(host_->OpenWindow(settings, DefaultWindowIcon()).ok());
    // Works off the messages of the window's creation, so they do not mix with those of the first
    // change.
    PumpMessages();
  }

  Result<WindowState> State(const std::string& label) {
    // The type is spelled out because it cannot be deduced from a generic lambda.
    return Await<WindowState>([&](auto reply) { control_->GetWindowState(label, reply); });
  }
  Result<void> Change(const std::string& label, WindowChange change) {
    return Await<void>([&](auto reply) { control_->ChangeWindow(label, change, reply); });
  }
  Result<MonitorLayout> Monitors(const std::string& label) {
    return Await<MonitorLayout>([&](auto reply) { control_->GetMonitors(label, reply); });
  }

  std::shared_ptr<std::vector<WindowEvent>> events_ = std::make_shared<std::vector<WindowEvent>>();
  std::unique_ptr<Win32Host> host_;
  std::shared_ptr<WindowControl> control_;
};

// Opens a fresh window for each case, applies the changes one by one, waiting for each reply, and
// then compares the state and the recorded events.
TEST_F(WindowControlTest, ChangesShowInTheWindowsState) {
  using window_cases::WindowChangeCase;
  // The cases every host shares, and what only this host shows.
  std::vector<WindowChangeCase> cases = window_cases::SharedWindowChangeCases();
  // In sizes and positions the last member of the request tells logical units (true) from physical
  // pixels (false).
  const std::vector<WindowChangeCase> own = {
      {"physical inner size",
       {SetWindowSize{{640, 480, false}}},
       [](const WindowState& s) {
         EXPECT_EQ(s.inner_size, (pavo::PhysicalSize{640, 480}));
       }},
      {"logical inner size",
       {SetWindowSize{{500, 400, true}}},
       [](const WindowState& s) {
         // A logical size is multiplied by the scale factor and its fraction dropped: at a factor
         // of 1.25, 500 by 400 becomes 625 by 500 pixels.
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
         // Leaving full screen must bring back the size from before it, which is the default of
         // Open.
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
         // The window opens at 800 by 600, below the new minimum, so setting the limit has to
         // resize it at once and not just at the next change.
         EXPECT_GE(s.inner_size.width, 900u);
         EXPECT_GE(s.inner_size.height, 700u);
       }},
      {"maximum size shrinks the window",
       {SetMaximumSize{RequestedSize{400, 300, false}}},
       [](const WindowState& s) {
         // The same from the other side: 800 by 600 is above the new maximum, so the window must
         // shrink without a size being requested.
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
         // Larger than the former maximum of 400 by 300 in both directions, so this size can be
         // reached only if the empty optional really lifted the limit.
         EXPECT_EQ(s.inner_size, (pavo::PhysicalSize{700, 500}));
       }},
  };
  cases.insert(cases.end(), own.begin(), own.end());
  int index = 0;
  for (const WindowChangeCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new label for each case, since the event list keeps growing over the whole loop and is
    // filtered by label below.
    const std::string label = "case" + std::to_string(index++);
    Open(label);
    for (const WindowChange& change : c.changes) {
      auto changed = Change(label, change);
      // Ends the whole test, not just this case.
      ASSERT_TRUE(changed.ok()) << changed.error();
    }
    auto state = State(label);
    ASSERT_TRUE(state.ok()) << state.error();
    c.check(state.value());
    // The host's own rows above name no events, so for them the filtered list is expected to be
    // empty.
    EXPECT_EQ(window_cases::ComparedEvents(*events_, label), c.events);
    // Removes the window so that a maximised or topmost one is not left over the windows of later
    // cases.
    ASSERT_TRUE(Change(label, WindowAction::kDestroy).ok());
  }
}

TEST_F(WindowControlTest, CenterPutsTheWindowInTheMiddleOfItsWorkArea) {
  Open("main");
  ASSERT_TRUE(Change("main", WindowAction::kCenter).ok());
  auto state = State("main");
  auto layout = Monitors("main");
  ASSERT_TRUE(state.ok() && layout.ok());
  // Current is an optional index into the monitors and is dereferenced in the next line, so it has
  // to be present.
  ASSERT_TRUE(layout->current);
  const Monitor& monitor = layout->monitors[*layout->current];
  // The half is made signed before the addition, because a monitor left of or above the primary
  // one has negative coordinates.
  const auto middle = [](std::int32_t start, std::uint32_t length) {
    return start + static_cast<std::int32_t>(length / 2);
  };
  // Halving odd lengths can lose a pixel on either side. A window 817 wide centred on a work area
  // of 1280 starts at 231; its middle is 231 + 408 = 639 against 640.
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
  // The size in the settings is that of the inner area; the frame comes on top of it, as the next
  // check shows.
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
  // Logical sizes are multiplied by this factor, so zero would collapse them.
  EXPECT_GT(state->scale_factor, 0.0);
}

TEST_F(WindowControlTest, ListsTheOpenWindows) {
  Open("main");
  Open("second");
  auto labels = Await<std::vector<std::string>>([&](auto reply) { control_->ListWindows(reply); });
  ASSERT_TRUE(labels.ok());
  // This is both the order of opening and the alphabetical order, so the test does not tell which
  // of them the list follows.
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
    // A task bar takes its share out of the monitor, so the work area may be smaller but not
    // taller.
    EXPECT_LE(monitor.work_area_size.height, monitor.size.height);
    EXPECT_GT(monitor.scale_factor, 0.0);
  }
}

TEST_F(WindowControlTest, RequestedCloseGoesThroughTheClosePath) {
  Open("main");
  // Fetched before the close, because the label no longer leads to the window afterwards and the
  // object is needed to see that its handle was cleared.
  auto window = host_->FindWindow("main");
  ASSERT_TRUE(Change("main", WindowAction::kRequestClose).ok());
  // The reply only confirms the request; pumping lets the rest of the close run.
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
  // The thread is joined before anything is pumped. A change carried out directly on the calling
  // thread would already have set the reply at the check below.
  std::thread([&] {
    control_->ChangeWindow("main", SetWindowTitle{"from afar"},
                           [&](Result<void> result) { reply.emplace(std::move(result)); });
  }).join();
  EXPECT_FALSE(reply);  // nothing has run yet: the work waits for the UI thread
  // State pumps this thread until its own answer is there, and the change that was posted earlier
  // has run by then.
  auto state = State("main");
  ASSERT_TRUE(reply && reply->ok());
  EXPECT_EQ(state->title, "from afar");
}

// The messages are compared word for word, so changing one in the host means changing it here. A
// window without a web view gives the same message as an unknown label.
TEST_F(WindowControlTest, FailuresNameWhatIsMissing) {
  Open("main");
  struct Case {
    const char* name;
    // Held as a function so that the call runs inside the loop, under its own trace, and so that
    // window and web view commands fit in one table.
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
         // Refused by the platform as such, so the shared text for unavailable features is
         // expected and not one about this window.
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
    // Keeps the container alive as long as the window has this content.
    std::unique_ptr<WebviewContainer> container_;
  };

  void PrepareProcess() override {}
  Result<std::unique_ptr<WindowContent>> CreateContent(
      Win32ShellWindow& window, const WindowSettings&,
      std::shared_ptr<const WebviewEnvironment>) override {
    auto container = WebviewContainer::Create(window.handle(), true, [] {});
    // Passes the container's error on as text, since the two results hold different types.
    if (!container) return Fail(container.error());
    return std::unique_ptr<WindowContent>(std::make_unique<Content>(std::move(container.value())));
  }
};

TEST(WindowControl, WebviewCommandsActOnTheContainerOfTheWindowsWebview) {
  auto created = Win32Host::Create(std::make_unique<ContainerFactory>());
  ASSERT_TRUE(created.ok()) << created.error();
  auto host = std::move(created.value());
  host->UseWebviewEnvironment(std::make_shared<WebviewEnvironment>());
  // The label is left at its default, which the calls below rely on being "main".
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
  // The position is relative to the window's inner area, which the container fills from its
  // corner.
  EXPECT_EQ(shown->position, (PhysicalPosition{0, 0}));
  EXPECT_EQ(shown->size, (pavo::PhysicalSize{640, 480}));
  EXPECT_TRUE(shown->visible);

  // The web view starts out visible, so showing it proves something only after it has been hidden.
  ASSERT_TRUE(change(WebviewAction::kHide).ok());
  EXPECT_FALSE(state()->visible);
  ASSERT_TRUE(change(WebviewAction::kShow).ok());
  EXPECT_TRUE(state()->visible);
  EXPECT_TRUE(change(WebviewAction::kFocus).ok());

  // Without a controller (the page closed the browser, or it is being
  // created again) zoom, background and browsing data fail for the moment,
  // not as commands the platform lacks; a size is the platform's.
  struct Refusal {
    WebviewChange what;
    ErrorKind kind;
  };
  for (const Refusal& c : {Refusal{SetWebviewZoom{2.0}, ErrorKind::kFailed},
                           Refusal{SetWebviewBackground{Color{1, 2, 3, 255}}, ErrorKind::kFailed},
                           Refusal{WebviewAction::kClearBrowsingData, ErrorKind::kFailed},
                           Refusal{SetWebviewSize{{10, 10, false}}, ErrorKind::kUnavailable}}) {
    auto refused = change(c.what);
    ASSERT_FALSE(refused.ok());
    // What distinguishes the refusals is the kind. The message is printed to help with a failure
    // but is not compared.
    EXPECT_EQ(refused.error_kind(), c.kind) << refused.error();
  }

  // From here on the label "main" still names the window but no longer a web view.
  ASSERT_TRUE(change(WebviewAction::kClose).ok());
  auto closed = state();
  ASSERT_FALSE(closed.ok());
  EXPECT_EQ(closed.error(), "webview not found");
  // The window stays without its web view.
  auto window = Await<WindowState>([&](auto reply) { control->GetWindowState("main", reply); });
  EXPECT_TRUE(window.ok());
}

// Pumps until `done`, a bounded number of rounds.
bool PumpUntil(const bool& done) {
  for (int round = 0; round < 5000 && !done; ++round) {
    PumpMessages();
    if (!done) Sleep(1);
  }
  return done;
}

// Content with a web view controller from the runtime stand-in, entered
// through Microsoft's loader as the program enters a runtime, inside the
// container window the web view host makes.
class StandinFactory : public WebviewFactory {
 public:
  class Content : public WindowContent {
   public:
    Content(std::unique_ptr<WebviewContainer> container,
            webview2::ComPtr<ICoreWebView2Controller> controller)
        : container_(std::move(container)), controller_(std::move(controller)) {}
    void OnWindowEvent(const WindowEvent&) override {}
    ICoreWebView2Controller* webview_controller() const override {
      // Once the container's window is gone there is no controller to offer, even though the
      // pointer is still held.
      return container_->handle() ? controller_.Get() : nullptr;
    }

   private:
    std::unique_ptr<WebviewContainer> container_;
    // Declared after the container, so it is released first, while its parent window still exists.
    webview2::ComPtr<ICoreWebView2Controller> controller_;
  };

  void PrepareProcess() override {}
  // Making an environment and a controller are asynchronous in WebView2, and their completions
  // arrive as messages on this thread. The function waits for them by pumping, so messages of
  // other windows are handled while it runs.
  Result<std::unique_ptr<WindowContent>> CreateContent(
      Win32ShellWindow& window, const WindowSettings&,
      std::shared_ptr<const WebviewEnvironment>) override {
    auto container = WebviewContainer::Create(window.handle(), true, [] {});
    if (!container) return Fail(container.error());
    webview2::ComPtr<ICoreWebView2Environment> environment;
    bool done = false;
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    // GetTempPathW ends its path with a backslash, so the folder name can follow directly.
    const std::wstring data_folder = std::wstring(temp) + L"pavo-window-control-test";
    // The conditions are ordered: there is something to wait for only if the call was accepted,
    // and something to look at only after the wait. The last one catches a completion that brought
    // no environment.
    if (FAILED(webview2::CreateEnvironment(
            data_folder.c_str(), nullptr,
            webview2::EnvironmentCompletedCallback::Make([&](HRESULT,
                                                             ICoreWebView2Environment* created) {
              // The pointer is only lent for the duration of the callback, so it is stored in a
              // ComPtr that outlasts it.
              environment = webview2::ComPtr(created);
              done = true;
              return S_OK;
            }).Get())) ||
        !PumpUntil(done) || !environment) {
      return Fail("the runtime stand-in gave no environment");
    }
    webview2::ComPtr<ICoreWebView2Controller> controller;
    // Still true from the environment. Without the reset the next wait would end at once, before
    // there is a controller.
    done = false;
    if (FAILED(environment->CreateCoreWebView2Controller(
            container.value()->handle(),
            webview2::ControllerCompletedCallback::Make([&](HRESULT,
                                                            ICoreWebView2Controller* created) {
              controller = webview2::ComPtr(created);
              // Set on failure as well, so that a refused controller ends the wait at once and is
              // then recognised by its null pointer.
              done = true;
              return S_OK;
            }).Get())) ||
        !PumpUntil(done) || !controller) {
      return Fail("the runtime stand-in gave no controller");
    }
    return std::unique_ptr<WindowContent>(
        std::make_unique<Content>(std::move(container.value()), std::move(controller)));
  }
};

class RuntimeWebviewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    log_path_ = testing::FreshStandinLog(L"pavo-window-control");
    SetEnvironmentVariableW(L"PAVO_STANDIN_LOG", log_path_.c_str());
    ASSERT_TRUE(standin_.registered());
    auto created = Win32Host::Create(std::make_unique<StandinFactory>());
    ASSERT_TRUE(created.ok()) << created.error();
    host_ = std::move(created.value());
    host_->UseWebviewEnvironment(std::make_shared<WebviewEnvironment>());
    control_ = host_->window_control();
  }
  void TearDown() override {
    host_.reset();
    SetEnvironmentVariableW(L"PAVO_STANDIN_LOG", nullptr);
    DeleteFileW(log_path_.c_str());
  }

  void Open(const std::string& label) {
    WindowSettings settings;
    settings.label = label;
    settings.width = 640;
    settings.height = 480;
    auto created = host_->OpenWindow(settings, DefaultWindowIcon());
    ASSERT_TRUE(created.ok()) << created.error();
    PumpMessages();
  }
  Result<WebviewState> State(const std::string& label) {
    return Await<WebviewState>([&](auto reply) { control_->GetWebviewState(label, reply); });
  }
  Result<void> Change(const std::string& label, WebviewChange change) {
    return Await<void>([&](auto reply) { control_->ChangeWebview(label, change, reply); });
  }
  // What the stand-in says the controller holds now.
  COREWEBVIEW2_COLOR Background(const std::string& label) {
    // Stays all zero when there is no controller. The check below is an EXPECT because this
    // function returns a value, so the call must be guarded as well.
    COREWEBVIEW2_COLOR color{};
    // The background colour is a property of the second controller version, so it is queried from
    // the first.
    auto controller =
        webview2::ComPtr<ICoreWebView2Controller>(host_->FindWebview(label)->webview_controller())
            .As<ICoreWebView2Controller2>();
    EXPECT_TRUE(controller);
    if (controller) controller->get_DefaultBackgroundColor(&color);
    return color;
  }
  std::string Log() {
    std::string text;
    // Reads the file as it stands at this moment, so a test calls this again after each step. A
    // file that cannot be opened reads as empty.
    if (FILE* file = _wfopen(log_path_.c_str(), L"rb")) {
      char buffer[4096];
      for (std::size_t read; (read = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        text.append(buffer, read);
      std::fclose(file);
    }
    return text;
  }

  testing::InstalledStandin standin_{testing::BuildTreePath(PAVO_STANDIN_RUNTIME_DIR)};
  std::wstring log_path_;
  std::unique_ptr<Win32Host> host_;
  std::shared_ptr<WindowControl> control_;
};

// Uses the cases that are shared between hosts, each on a window with its own label so that no
// zoom or visibility carries over.
TEST_F(RuntimeWebviewTest, ChangesShowInTheWebviewsState) {
  int index = 0;
  for (const auto& c : window_cases::SharedWebviewChangeCases()) {
    SCOPED_TRACE(c.name);
    const std::string label = "case" + std::to_string(index++);
    Open(label);
    for (const WebviewChange& change : c.changes) {
      auto changed = Change(label, change);
      ASSERT_TRUE(changed.ok()) << changed.error();
    }
    auto state = State(label);
    ASSERT_TRUE(state.ok()) << state.error();
    c.check(state.value());
    // Destroyed through the host and pumped, so the window and its controller are gone before the
    // next case opens.
    host_->DestroyWindow(label);
    PumpMessages();
  }
}

TEST_F(RuntimeWebviewTest, BackgroundIsOpaqueOrTransparentInTheRuntime) {
  Open("main");
  struct Case {
    const char* name;
    Color color;
    // The members are in the order A, R, G, B, while Color has its alpha last: {10, 20, 30, 255}
    // becomes {255, 10, 20, 30}.
    COREWEBVIEW2_COLOR expected;
  };
  // WebView2 accepts a background that is either fully opaque or fully transparent. An alpha of 0
  // is passed on, and 128 is raised to 255 so that the runtime does not refuse the colour.
  for (const Case& c : {Case{"opaque", {10, 20, 30, 255}, {255, 10, 20, 30}},
                        Case{"transparent", {10, 20, 30, 0}, {0, 10, 20, 30}},
                        Case{"half transparent is opaque", {1, 2, 3, 128}, {255, 1, 2, 3}}}) {
    SCOPED_TRACE(c.name);
    auto changed = Change("main", SetWebviewBackground{c.color});
    ASSERT_TRUE(changed.ok()) << changed.error();
    const COREWEBVIEW2_COLOR held = Background("main");
    // Compared member by member, as the C struct has no equality operator.
    EXPECT_EQ(held.A, c.expected.A);
    EXPECT_EQ(held.R, c.expected.R);
    EXPECT_EQ(held.G, c.expected.G);
    EXPECT_EQ(held.B, c.expected.B);
  }
}

// Calls from another thread and pumps by hand instead of using Await, because it also has to see
// that there is no reply before the first round.
TEST_F(RuntimeWebviewTest, ClearingBrowsingDataRepliesWhenTheRuntimeHasFinished) {
  Open("main");
  std::optional<Result<void>> reply;
  std::thread([&] {
    control_->ChangeWebview("main", WebviewAction::kClearBrowsingData,
                            [&](Result<void> result) { reply.emplace(std::move(result)); });
  }).join();
  EXPECT_FALSE(reply);  // posted to the UI thread
  bool replied = false;
  for (int round = 0; round < 2000 && !replied; ++round) {
    PumpMessages();
    replied = reply.has_value();
    if (!replied) Sleep(1);
  }
  ASSERT_TRUE(replied);
  EXPECT_TRUE(reply->ok()) << reply->error();
  // A successful reply alone would not show that the runtime was asked; the line in its log does.
  EXPECT_NE(Log().find("profile.ClearBrowsingDataAll"), std::string::npos) << Log();
}

// A theme reaches the profile of the web view as the colour scheme its
// pages prefer (the web view host passes every theme change of its window).
TEST_F(RuntimeWebviewTest, ThemesBecomeThePagesPreferredColourScheme) {
  Open("main");
  webview2::ComPtr<ICoreWebView2> core;
  ASSERT_TRUE(
      SUCCEEDED(host_->FindWebview("main")->webview_controller()->get_CoreWebView2(core.Put())));
  // The number after this text is the runtime's own value for the scheme: 2 for dark and 1 for
  // light.
  const std::string scheme = "profile.put_PreferredColorScheme ";
  ASSERT_TRUE(SUCCEEDED(PutPreferredColorScheme(*core.Get(), Theme::kDark)));
  const std::size_t dark = Log().find(scheme + "2");
  EXPECT_NE(dark, std::string::npos) << Log();
  ASSERT_TRUE(SUCCEEDED(PutPreferredColorScheme(*core.Get(), Theme::kLight)));
  // The search starts at the dark line, so the light one has to come after it and an earlier entry
  // does not count.
  EXPECT_NE(Log().find(scheme + "1", dark), std::string::npos) << Log();
}

TEST_F(RuntimeWebviewTest, RuntimeRefusalsAndAClosedWebviewAreReported) {
  Open("main");
  auto refused = Change("main", SetWebviewZoom{-1.0});
  ASSERT_FALSE(refused.ok());
  // The runtime's E_INVALIDARG comes through with its code. The host leaves judging the zoom to
  // the runtime and reports what it answers.
  EXPECT_EQ(refused.error(), "setting the zoom failed with HRESULT 0x80070057");
  // A refused change must not appear in the state, so the zoom is still the initial one.
  EXPECT_DOUBLE_EQ(State("main")->zoom, 1.0);

  ASSERT_TRUE(Change("main", WebviewAction::kClose).ok());
  // After a close the web view itself is no longer found. That differs from content that is
  // present without a controller, where the same commands fail with another message.
  for (const WebviewChange& what :
       {WebviewChange{SetWebviewZoom{2.0}}, WebviewChange{SetWebviewBackground{Color{}}},
        WebviewChange{WebviewAction::kClearBrowsingData}}) {
    auto gone = Change("main", what);
    ASSERT_FALSE(gone.ok());
    EXPECT_EQ(gone.error(), "webview not found");
  }
}

TEST(WindowControl, OutlivingItsHostAnswersThatTheWindowSystemStopped) {
  std::shared_ptr<WindowControl> control;
  {
    // No content factory is needed, since this host opens no window.
    auto host = Win32Host::Create(nullptr);
    ASSERT_TRUE(host.ok()) << host.error();
    // The host ends at the closing brace, while this shared pointer keeps the control alive.
    control = host.value()->window_control();
  }
  std::optional<Result<std::vector<std::string>>> reply;
  control->ListWindows([&](auto result) { reply.emplace(std::move(result)); });
  // Checked without pumping: with the host gone nothing would carry out posted work, so the answer
  // has to be given within the call itself.
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->error(), "the window system has stopped");
}

}  // namespace
}  // namespace pavo::win32
