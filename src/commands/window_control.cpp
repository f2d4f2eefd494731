#include "commands/window_control.h"

namespace pavo {

void UnavailableWindowControl::ListWindows(Reply<std::vector<std::string>> reply) {
  reply(UnavailableOnThisPlatform());
}
void UnavailableWindowControl::GetWindowState(const std::string&, Reply<WindowState> reply) {
  reply(UnavailableOnThisPlatform());
}
void UnavailableWindowControl::ChangeWindow(const std::string&, WindowChange, Reply<void> reply) {
  reply(UnavailableOnThisPlatform());
}
void UnavailableWindowControl::GetMonitors(const std::string&, Reply<MonitorLayout> reply) {
  reply(UnavailableOnThisPlatform());
}
void UnavailableWindowControl::GetWebviewState(const std::string&, Reply<WebviewState> reply) {
  reply(UnavailableOnThisPlatform());
}
void UnavailableWindowControl::ChangeWebview(const std::string&, WebviewChange, Reply<void> reply) {
  reply(UnavailableOnThisPlatform());
}

}  // namespace pavo
