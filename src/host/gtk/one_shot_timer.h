// A timer of the UI thread that fires once. Starting it again, or its end,
// cancels the run before; the callback may end the timer's owner.
#pragma once

#include <glib.h>

#include <chrono>
#include <functional>

namespace pavo::gtk {

class OneShotTimer {
 public:
  OneShotTimer() = default;
  ~OneShotTimer() { Cancel(); }
  OneShotTimer(const OneShotTimer&) = delete;
  OneShotTimer& operator=(const OneShotTimer&) = delete;

  void Start(std::chrono::milliseconds delay, std::function<void()> fired);
  void Cancel();
  bool running() const { return source_ != 0; }

 private:
  static gboolean OnFired(gpointer self);

  guint source_ = 0;
  std::function<void()> fired_;
};

}  // namespace pavo::gtk
