#include "commands/window_control.h"

namespace pavo {
namespace {

Error Unavailable() { return Fail(std::string(kUnavailableOnThisPlatform)); }

}  // namespace

void UnavailableWindowControl::ListWindows(Reply<std::vector<std::string>> reply) {
  reply(Unavailable());
}
void UnavailableWindowControl::GetWindowState(const std::string&, Reply<WindowState> reply) {
  reply(Unavailable());
}
void UnavailableWindowControl::ChangeWindow(const std::string&, WindowChange, Reply<void> reply) {
  reply(Unavailable());
}
void UnavailableWindowControl::GetMonitors(const std::string&, Reply<MonitorLayout> reply) {
  reply(Unavailable());
}
void UnavailableWindowControl::GetWebviewState(const std::string&, Reply<WebviewState> reply) {
  reply(Unavailable());
}
void UnavailableWindowControl::ChangeWebview(const std::string&, WebviewChange, Reply<void> reply) {
  reply(Unavailable());
}

}  // namespace pavo
