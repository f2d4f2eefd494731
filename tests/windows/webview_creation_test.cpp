// A web view's creation against the runtime stand-in, in the suite's own
// process: what is left behind when the wait for the runtime gives up.
#include <gtest/gtest.h>

#include <string>

#include "context/app_context.h"
#include "context/shell_config.h"
#include "host/win32/webview.h"
#include "standin_registration.h"

namespace pavo::win32 {
namespace {

std::string ReadLog(const std::wstring& path) {
  std::string text;
  if (FILE* file = _wfopen(path.c_str(), L"rb")) {
    char buffer[4096];
    for (std::size_t read; (read = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
      text.append(buffer, read);
    }
    std::fclose(file);
  }
  return text;
}

// The runtime completes the environment only after the wait met WM_QUIT and
// creation failed: the completion reaches neither the failed step's frame
// nor the web view's destroyed state, and what it hands over is released.
TEST(Win32WebviewCreation, EnvironmentCompletedAfterTheWaitGaveUpIsReleased) {
  testing::InstalledStandin standin(testing::BuildTreePath(PAVO_STANDIN_RUNTIME_DIR));
  ASSERT_TRUE(standin.registered());
  const std::wstring log_path = testing::FreshStandinLog(L"pavo-late");
  SetEnvironmentVariableW(L"PAVO_STANDIN_LOG", log_path.c_str());
  SetEnvironmentVariableW(L"PAVO_STANDIN_LATE_ENVIRONMENT", L"1");

  auto context = BuildAppContext("https://app.pavo.example/");
  ASSERT_TRUE(context.ok()) << context.error();
  auto environment = std::make_shared<WebviewEnvironment>();
  environment->context = context.value();
  HWND parent = CreateWindowExW(0, L"STATIC", L"late", WS_OVERLAPPEDWINDOW, 0, 0, 640, 480, nullptr,
                                nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(parent, nullptr);

  Win32WebviewParams params;
  params.parent = parent;
  params.window_label = "main";
  params.settings = MainWindowSettings("https://app.pavo.example/");
  params.loader_present = true;
  params.runtime_present = true;
  params.environment = environment;
  auto created = Win32Webview::Create(std::move(params));
  ASSERT_FALSE(created.ok());
  EXPECT_NE(created.error().find("asked to quit"), std::string::npos) << created.error();

  // The loop goes on (as with other windows left) and meets the quit that
  // the wait put back, then the late completion.
  bool quit_seen = false;
  std::string log;
  for (int round = 0; round < 1000; ++round) {
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        quit_seen = true;
        continue;
      }
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    log = ReadLog(log_path);
    if (log.find("environment.released") != std::string::npos) break;
    Sleep(10);
  }
  SetEnvironmentVariableW(L"PAVO_STANDIN_LATE_ENVIRONMENT", nullptr);
  SetEnvironmentVariableW(L"PAVO_STANDIN_LOG", nullptr);
  DestroyWindow(parent);
  DeleteFileW(log_path.c_str());

  EXPECT_TRUE(quit_seen);
  const auto completed = log.find("environment.completed_late");
  ASSERT_NE(completed, std::string::npos) << log;
  // Nothing holds the environment once the runtime let go of the handler.
  EXPECT_NE(log.find("environment.released", completed), std::string::npos) << log;
}

}  // namespace
}  // namespace pavo::win32
