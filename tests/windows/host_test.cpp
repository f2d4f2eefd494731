#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <thread>

#include "context/shell_config.h"
#include "host/win32/file_drop.h"
#include "host/win32/host.h"
#include "message_pump.h"

namespace pavo::win32 {
namespace {

using testing::PumpMessages;

// The product's main window. No web view opens here, so its start URL plays no part.
WindowSettings MainWindowSettings() { return pavo::MainWindowSettings("about:blank"); }

class RecordingDelegate : public HostDelegate {
 public:
  std::function<void()> on_ready;
  // Runs inside every event, after it is recorded.
  std::function<void(const WindowEvent&)> on_event;
  std::vector<WindowEvent::Kind> events;

  void OnReady() override {
    if (on_ready) on_ready();
  }
  CloseDecision OnWindowEvent(const WindowEvent& event) override {
    events.push_back(event.kind);
    if (on_event) on_event(event);
    return CloseDecision::kClose;
  }
  int Count(WindowEvent::Kind kind) const {
    return static_cast<int>(std::count(events.begin(), events.end(), kind));
  }
  bool Saw(WindowEvent::Kind kind) const {
    return std::find(events.begin(), events.end(), kind) != events.end();
  }
};

// What the fake web view factory saw; shared with the test because the host
// owns the factory.
struct FactoryLog {
  int prepared = 0;
  int created = 0;
  bool fail = false;
  // The window is closed while its content is being made, as by a user
  // while the web view waits for its runtime. With `quit_seen`, the pump
  // meets the loop's quit (the last window went) and fails as the web view
  // host's pump does; otherwise the content is made after all.
  bool close_during_creation = false;
  // No runtime: the content always fails, after the window was closed when
  // `close_during_creation` (as while the missing-runtime notice is up).
  bool no_runtime = false;
  bool window_shown_at_creation = false;
  std::vector<WindowEvent::Kind> content_events;
  bool content_gone = false;
  bool window_alive_when_content_went = false;
};

class FakeContent : public WindowContent {
 public:
  FakeContent(FactoryLog& log, HWND window) : log_(log), window_(window) {}
  ~FakeContent() override {
    log_.content_gone = true;
    log_.window_alive_when_content_went = IsWindow(window_);
  }
  void OnWindowEvent(const WindowEvent& event) override {
    log_.content_events.push_back(event.kind);
  }

 private:
  FactoryLog& log_;
  HWND window_;
};

class FakeFactory : public WebviewFactory {
 public:
  explicit FakeFactory(FactoryLog& log) : log_(log) {}
  void PrepareProcess() override { ++log_.prepared; }
  bool runtime_present() const override { return !log_.no_runtime; }
  Result<std::unique_ptr<WindowContent>> CreateContent(
      Win32ShellWindow& window, const WindowSettings&,
      std::shared_ptr<const WebviewEnvironment>) override {
    ++log_.created;
    log_.window_shown_at_creation = IsWindowVisible(window.handle());
    if (log_.fail) return Fail("no runtime");
    HWND handle = window.handle();
    if (log_.close_during_creation) {
      PostMessageW(handle, WM_CLOSE, 0, 0);
      MSG message{};
      while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
          PostQuitMessage(static_cast<int>(message.wParam));
          // The notice's own loop ends with its button, not with the quit.
          if (log_.no_runtime) break;
          return Fail("the message loop was asked to quit while the web view was being created");
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
      }
    }
    if (log_.no_runtime) return Fail("could not find the WebView2 runtime");
    return std::unique_ptr<WindowContent>(std::make_unique<FakeContent>(log_, handle));
  }

 private:
  FactoryLog& log_;
};

std::unique_ptr<Win32Host> MakeHost(FactoryLog& log) {
  auto host = Win32Host::Create(std::make_unique<FakeFactory>(log));
  EXPECT_TRUE(host.ok()) << host.error();
  if (!host.ok()) return nullptr;
  host.value()->UseWebviewEnvironment(std::make_shared<WebviewEnvironment>());
  return std::move(host.value());
}

TEST(Win32Host, RunsUntilTheLastWindowIsClosedAndExitsWithZero) {
  FactoryLog log;
  auto host = MakeHost(log);
  ASSERT_TRUE(host);
  EXPECT_EQ(log.prepared, 1);

  RecordingDelegate delegate;
  delegate.on_ready = [&] {
    ASSERT_TRUE(host->OpenWindow(MainWindowSettings(), DefaultWindowIcon()).ok());
    // As the close button would: the application decides, the window goes.
    PostMessageW(host->FindWindow("main")->handle(), WM_CLOSE, 0, 0);
  };
  EXPECT_EQ(host->Run(delegate), 0);

  EXPECT_EQ(log.created, 1);
  EXPECT_TRUE(log.window_shown_at_creation);
  EXPECT_TRUE(delegate.Saw(WindowEvent::Kind::kCloseRequested));
  EXPECT_TRUE(delegate.Saw(WindowEvent::Kind::kDestroyed));
  EXPECT_EQ(host->FindWindow("main"), nullptr);
  // The content heard its window's events and went before the window did.
  EXPECT_FALSE(log.content_events.empty());
  EXPECT_TRUE(log.content_gone);
  EXPECT_TRUE(log.window_alive_when_content_went);
}

TEST(Win32Host, WindowClosedWhileItsContentIsMadeEndsTheRunWithZero) {
  struct Case {
    const char* name;
    bool other_window_open;  // then the loop does not quit, and the content is made
  };
  for (const Case& c : {Case{"last window", false}, Case{"with another window", true}}) {
    SCOPED_TRACE(c.name);
    FactoryLog log;
    auto host = MakeHost(log);
    ASSERT_TRUE(host);
    RecordingDelegate delegate;
    delegate.on_ready = [&] {
      if (c.other_window_open) {
        WindowSettings other = MainWindowSettings();
        other.label = "other";
        ASSERT_TRUE(host->OpenWindow(other, DefaultWindowIcon()).ok());
      }
      log.close_during_creation = true;
      auto created = host->OpenWindow(MainWindowSettings(), DefaultWindowIcon());
      EXPECT_TRUE(created.ok()) << created.error();
      log.close_during_creation = false;
      EXPECT_EQ(host->FindWindow("main"), nullptr);
      if (c.other_window_open) {
        // Made for a window that is gone: it went at once.
        EXPECT_TRUE(log.content_gone);
        host->DestroyWindow("other");
      }
    };
    EXPECT_EQ(host->Run(delegate), 0);
    EXPECT_TRUE(delegate.Saw(WindowEvent::Kind::kDestroyed));
  }
}

TEST(Win32Host, WindowClosedWhileTheMissingRuntimeNoticeIsUpStillFails) {
  FactoryLog log;
  auto host = MakeHost(log);
  ASSERT_TRUE(host);
  RecordingDelegate delegate;
  std::optional<Result<void>> created;
  delegate.on_ready = [&] {
    log.no_runtime = true;
    log.close_during_creation = true;
    created = host->OpenWindow(MainWindowSettings(), DefaultWindowIcon());
  };
  EXPECT_EQ(host->Run(delegate), 0);
  ASSERT_TRUE(created.has_value());
  ASSERT_FALSE(created->ok());
  EXPECT_EQ(created->error(), "could not find the WebView2 runtime");
  EXPECT_EQ(host->FindWindow("main"), nullptr);
}

TEST(Win32Host, DelegateThatDestroysTheWindowInsideItsEventEndsTheRunWithZero) {
  struct Case {
    const char* name;
    WindowEvent::Kind inside;
    std::function<void(HWND)> cause;
  };
  const std::vector<Case> cases = {
      {"close requested", WindowEvent::Kind::kCloseRequested,
       [](HWND window) { PostMessageW(window, WM_CLOSE, 0, 0); }},
      {"resized", WindowEvent::Kind::kResized,
       [](HWND window) {
         SetWindowPos(window, nullptr, 0, 0, 900, 700, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
       }},
      {"moved", WindowEvent::Kind::kMoved,
       [](HWND window) {
         SetWindowPos(window, nullptr, 40, 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FactoryLog log;
    auto host = MakeHost(log);
    ASSERT_TRUE(host);
    RecordingDelegate delegate;
    bool armed = false;
    delegate.on_event = [&](const WindowEvent& event) {
      if (!armed || event.kind != c.inside) return;
      armed = false;
      // The window, its content and its table entry go while the host is
      // still inside this event.
      host->DestroyWindow(event.window_label);
    };
    delegate.on_ready = [&] {
      ASSERT_TRUE(host->OpenWindow(MainWindowSettings(), DefaultWindowIcon()).ok());
      HWND window = host->FindWindow("main")->handle();
      armed = true;
      c.cause(window);
      // Should the event not come, the run still ends (and `armed` tells).
      PostMessageW(window, WM_CLOSE, 0, 0);
    };
    EXPECT_EQ(host->Run(delegate), 0);
    EXPECT_FALSE(armed);
    EXPECT_EQ(delegate.Count(WindowEvent::Kind::kDestroyed), 1);
    EXPECT_EQ(host->FindWindow("main"), nullptr);
    EXPECT_TRUE(log.content_gone);
    EXPECT_TRUE(log.window_alive_when_content_went);
  }
}

TEST(Win32Host, TopLevelWindowIsAFileDropTarget) {
  FactoryLog log;
  auto host = MakeHost(log);
  ASSERT_TRUE(host);
  ASSERT_TRUE(host->OpenWindow(MainWindowSettings(), DefaultWindowIcon()).ok());
  HWND window = host->FindWindow("main")->handle();
  auto second =
      MakeFileDropTarget(window, [](WindowEvent::Kind, std::vector<std::string>, POINT) {});
  EXPECT_EQ(RegisterDragDrop(window, second.Get()), DRAGDROP_E_ALREADYREGISTERED);
}

TEST(Win32HostDeathTest, WindowThatCannotBeADropTargetIsFatal) {
  EXPECT_DEATH(
      {
        FactoryLog log;
        auto host = MakeHost(log);
        if (!host || !host->OpenWindow(MainWindowSettings(), DefaultWindowIcon()).ok()) return;
        // The host initialised OLE with its first window; with OLE and COM
        // taken away from the thread again, the next window's registration
        // fails.
        OleUninitialize();
        APTTYPE type{};
        APTTYPEQUALIFIER qualifier{};
        for (int round = 0; round < 16 && CoGetApartmentType(&type, &qualifier) == S_OK; ++round) {
          CoUninitialize();
        }
        WindowSettings other = MainWindowSettings();
        other.label = "other";
        (void)host->OpenWindow(other, DefaultWindowIcon());
      },
      "cannot register the window as a drop target");
}

TEST(Win32Host, DeclaresPerMonitorDpiAwareness) {
  FactoryLog log;
  auto host = MakeHost(log);
  ASSERT_TRUE(host);
  using GetContextFn = DPI_AWARENESS_CONTEXT(WINAPI*)();
  using GetAwarenessFn = DPI_AWARENESS(WINAPI*)(DPI_AWARENESS_CONTEXT);
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  auto get_context = LookUpExport<GetContextFn>(user32, "GetThreadDpiAwarenessContext");
  auto get_awareness = LookUpExport<GetAwarenessFn>(user32, "GetAwarenessFromDpiAwarenessContext");
  if (!get_context || !get_awareness) GTEST_SKIP() << "the system has no awareness contexts";
  EXPECT_EQ(get_awareness(get_context()), DPI_AWARENESS_PER_MONITOR_AWARE);
}

TEST(Win32Host, RefusesASecondWindowWithTheSameLabel) {
  FactoryLog log;
  auto host = MakeHost(log);
  ASSERT_TRUE(host);
  ASSERT_TRUE(host->OpenWindow(MainWindowSettings(), DefaultWindowIcon()).ok());
  auto second = host->OpenWindow(MainWindowSettings(), DefaultWindowIcon());
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(second.error(), "a window with label `main` already exists");
}

TEST(Win32Host, WindowWhoseContentFailsIsGoneWithoutATrace) {
  FactoryLog log;
  log.fail = true;
  auto host = MakeHost(log);
  ASSERT_TRUE(host);
  auto created = host->OpenWindow(MainWindowSettings(), DefaultWindowIcon());
  ASSERT_FALSE(created.ok());
  EXPECT_EQ(created.error(), "no runtime");
  EXPECT_EQ(host->FindWindow("main"), nullptr);
  EXPECT_EQ(FindWindowW(L"Shell Window", L"Pavo"), nullptr);
}

TEST(Win32Host, DestroyFromAnotherThreadIsPosted) {
  FactoryLog log;
  auto host = MakeHost(log);
  ASSERT_TRUE(host);
  ASSERT_TRUE(host->OpenWindow(MainWindowSettings(), DefaultWindowIcon()).ok());
  auto window = host->FindWindow("main");
  std::thread([&] { host->DestroyWindow("main"); }).join();
  EXPECT_TRUE(IsWindow(window->handle()));
  PumpMessages();
  EXPECT_EQ(window->handle(), nullptr);
  EXPECT_TRUE(log.content_gone);
}

TEST(Win32HostDeathTest, EventLoopOnAnotherThreadIsFatal) {
  EXPECT_DEATH(std::thread([] { (void)Win32Host::Create(nullptr); }).join(),
               "the event loop must be created on the main thread");
}

}  // namespace
}  // namespace pavo::win32
