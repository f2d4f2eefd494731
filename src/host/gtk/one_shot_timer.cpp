#include "host/gtk/one_shot_timer.h"

#include <utility>

namespace pavo::gtk {

void OneShotTimer::Start(std::chrono::milliseconds delay, std::function<void()> fired) {
  Cancel();
  fired_ = std::move(fired);
  source_ = g_timeout_add(static_cast<guint>(delay.count()), OnFired, this);
}

void OneShotTimer::Cancel() {
  if (source_) g_source_remove(source_);
  source_ = 0;
  fired_ = nullptr;
}

gboolean OneShotTimer::OnFired(gpointer self) {
  auto* timer = static_cast<OneShotTimer*>(self);
  timer->source_ = 0;
  // Taken out first: the callback may start the timer again or end it.
  auto fired = std::move(timer->fired_);
  timer->fired_ = nullptr;
  fired();
  return G_SOURCE_REMOVE;
}

}  // namespace pavo::gtk
