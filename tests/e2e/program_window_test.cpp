// The real program under the test's X server: its main window's title,
// geometry, limits and icon, and a clean exit when it is closed; and the
// window helper the suites find it with.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "source_tree.h"
#include "x11_session.h"

#ifndef PAVO_DESKTOP_BINARY
#error "PAVO_DESKTOP_BINARY must name the program under test, inside the build tree"
#endif

namespace pavo::testing {
namespace {

using namespace std::chrono_literals;

class MainWindowTest : public ::testing::TestWithParam<std::vector<std::string>> {
 protected:
  void SetUp() override {
    if (!session_.connected()) GTEST_SKIP() << "no X display";
    // A private profile, so runs never share or leave browser data.
    home_ =
        std::filesystem::temp_directory_path() / ("pavo-window-test-" + std::to_string(getpid()));
    std::filesystem::create_directories(home_);
    setenv("XDG_DATA_HOME", (home_ / "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home_ / "cache").c_str(), 1);
  }
  void TearDown() override {
    // The engine's helper processes end a moment after the program and may
    // still be writing to the profile (cookies, caches); try again until
    // they have stopped. A folder left in /tmp fails nothing.
    std::error_code error;
    for (int attempt = 0; attempt < 50; ++attempt) {
      std::filesystem::remove_all(home_, error);
      if (!error) return;
      std::this_thread::sleep_for(100ms);
    }
  }

  X11Session session_;
  std::filesystem::path home_;
};

TEST_P(MainWindowTest, OpensThePavoWindowAndExitsCleanlyWhenClosed) {
  std::vector<std::string> argv = {BuildTreePath(PAVO_DESKTOP_BINARY)};
  for (const auto& arg : GetParam()) argv.push_back(arg);
  ChildProcess app(argv);

  auto window = session_.WaitForWindow("Pavo", 20s);
  ASSERT_TRUE(window.has_value()) << "no window titled Pavo appeared";

  WindowGeometry client = session_.ClientSize(*window);
  EXPECT_EQ(client.width, 1280);
  EXPECT_EQ(client.height, 832);

  SizeHints hints = session_.NormalHints(*window);
  ASSERT_TRUE(hints.min.has_value());
  EXPECT_EQ(hints.min->width, 720);
  EXPECT_EQ(hints.min->height, 560);
  EXPECT_FALSE(hints.max.has_value());

  auto icons = session_.IconSizes(*window);
  ASSERT_FALSE(icons.empty());
  EXPECT_EQ(icons[0].width, 32);
  EXPECT_EQ(icons[0].height, 32);

  session_.RequestClose(*window);
  EXPECT_EQ(app.WaitForExit(20s), 0);
}

INSTANTIATE_TEST_SUITE_P(CommandLines, MainWindowTest,
                         ::testing::Values(std::vector<std::string>{},
                                           std::vector<std::string>{"--url", "https://x.test/",
                                                                    "-h", "file.txt"}));

// Other clients' windows vanish while a wait walks the window tree; that
// must never end the process that waits (Xlib's default answer to the
// BadWindow that follows).
TEST(X11SessionTest, WaitOutlastsWindowsThatOtherClientsDestroy) {
  X11Session session;
  if (!session.connected()) GTEST_SKIP() << "no X display";
  std::atomic<bool> done{false};
  std::thread churn([&done] {
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    ::Window root = DefaultRootWindow(other);
    while (!done) {
      std::vector<::Window> windows;
      for (int i = 0; i < 20; ++i) {
        windows.push_back(XCreateSimpleWindow(other, root, 0, 0, 10, 10, 0, 0, 0));
        XMapWindow(other, windows.back());
      }
      XSync(other, False);
      for (::Window window : windows) XDestroyWindow(other, window);
      XSync(other, False);
    }
    XCloseDisplay(other);
  });
  EXPECT_FALSE(session.WaitForWindow("no window has this title", 1500ms).has_value());
  done = true;
  churn.join();
}

}  // namespace
}  // namespace pavo::testing
