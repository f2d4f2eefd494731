#include "host/win32/one_shot_timer.h"

#include <map>
#include <utility>

namespace pavo::win32 {
namespace {

// The running timers by their thread timer's id (UI thread only): a timer's
// message may still come after the timer is gone.
std::map<UINT_PTR, OneShotTimer*>& Running() {
  static std::map<UINT_PTR, OneShotTimer*> running;
  return running;
}

}  // namespace

void OneShotTimer::Start(std::chrono::milliseconds delay, std::function<void()> fired) {
  Cancel();
  id_ = SetTimer(nullptr, 0, static_cast<UINT>(delay.count()), OnFired);
  if (!id_) return;
  fired_ = std::move(fired);
  Running()[id_] = this;
}

void OneShotTimer::Cancel() {
  if (id_) {
    KillTimer(nullptr, id_);
    Running().erase(id_);
  }
  id_ = 0;
  fired_ = nullptr;
}

void CALLBACK OneShotTimer::OnFired(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  auto found = Running().find(id);
  if (found == Running().end()) return;
  OneShotTimer* timer = found->second;
  Running().erase(found);
  timer->id_ = 0;
  // Taken out first: the callback may start the timer again or end it.
  auto fired = std::move(timer->fired_);
  timer->fired_ = nullptr;
  fired();
}

}  // namespace pavo::win32
