/*
 * Appends log lines to a file or standard output, and runs queued tasks from a message-only
 * window. Schedule queues a task and posts one message; the window procedure takes one task from
 * the front per message, so tasks run in order and only while that thread dispatches messages. The
 * log has a lock but the task queue has none, so scheduling and pumping belong on one thread.
 */
#include "tests/windows/runtime_standin/standin_support.h"

#include <objbase.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>

namespace pavo::standin {
namespace {

std::mutex& LogMutex() {
  static std::mutex mutex;
  return mutex;
}

std::string Variable(const char* name) {
  char value[4096];
  DWORD length = GetEnvironmentVariableA(name, value, sizeof(value));
  // On success the length excludes the terminator; when the buffer is too small it is the size
  // needed. So 4095 characters fit, while a longer, unset or empty value reads as empty.
  return length > 0 && length < sizeof(value) ? std::string(value, length) : std::string();
}

constexpr wchar_t kSchedulerClass[] = L"PavoStandinScheduler";
constexpr UINT kRunTask = WM_APP + 17;

std::deque<std::function<void()>>& Tasks() {
  static std::deque<std::function<void()>> tasks;
  return tasks;
}

LRESULT CALLBACK SchedulerProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message != kRunTask) return DefWindowProcW(window, message, wparam, lparam);
  if (Tasks().empty()) return 0;
  // Taken off the queue before it runs, because a task may schedule another or pump messages and
  // re-enter this procedure.
  std::function<void()> task = std::move(Tasks().front());
  Tasks().pop_front();
  task();
  return 0;
}

HWND SchedulerWindow() {
  // Created once, by the first Schedule call, whose thread then owns the window and runs the
  // tasks.
  static HWND window = [] {
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = SchedulerProcedure;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = kSchedulerClass;
    RegisterClassW(&window_class);
    return CreateWindowExW(0, kSchedulerClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
  }();
  return window;
}

}  // namespace

void Log(std::string_view line) {
  std::lock_guard lock(LogMutex());
  // Read at every line: a suite's tests may each name a log of their own.
  const std::string path = Variable("PAVO_STANDIN_LOG");
  if (path.empty()) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    return;
  }
  // Closed after each line, so a reader in the same process sees it at once. If the file can't be
  // opened, the line is dropped.
  if (FILE* file = std::fopen(path.c_str(), "ab")) {
    std::fwrite(line.data(), 1, line.size(), file);
    std::fputc('\n', file);
    std::fclose(file);
  }
}

std::string Escape(std::string_view text) {
  std::string escaped;
  for (char c : text) {
    switch (c) {
      // Doubling the backslash keeps a real line break (\n) distinct from a typed backslash and n
      // (\\n).
      case '\\': escaped += "\\\\"; break;
      case '\n': escaped += "\\n"; break;
      case '\r': escaped += "\\r"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

void Schedule(std::function<void()> task) {
  Tasks().push_back(std::move(task));
  PostMessageW(SchedulerWindow(), kRunTask, 0, 0);
}

}  // namespace pavo::standin
