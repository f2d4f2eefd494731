// A one-shot, move-only handle through which exactly one answer to an
// invocation can be sent. Dropping it without answering sends nothing: the
// page's invocation then stays pending, which is what a refused invoke key
// needs. Answers may come from any thread, and two at once (a reply and a
// timeout, say): the first one is sent, the other dropped.
#pragma once

#include <atomic>
#include <functional>
#include <utility>

#include "bridge/invoke_response.h"

namespace pavo {

class Responder {
 public:
  using Sink = std::function<void(InvokeResponse)>;

  Responder() = default;
  explicit Responder(Sink sink) : sink_(std::move(sink)), answered_(!sink_) {}
  // Moving is the owner's business and not safe against a concurrent Respond.
  Responder(Responder&& other) noexcept
      : sink_(std::exchange(other.sink_, nullptr)), answered_(other.answered_.exchange(true)) {}
  Responder& operator=(Responder&& other) noexcept {
    sink_ = std::exchange(other.sink_, nullptr);
    answered_.store(other.answered_.exchange(true));
    return *this;
  }
  Responder(const Responder&) = delete;
  Responder& operator=(const Responder&) = delete;

  // Sends the answer; later calls (or calls on a moved-from responder) do
  // nothing. Only the first of concurrent calls touches the sink.
  void Respond(InvokeResponse response) {
    if (answered_.exchange(true)) return;
    Sink sink = std::exchange(sink_, nullptr);
    sink(std::move(response));
  }
  bool pending() const { return !answered_.load(); }

 private:
  Sink sink_;
  std::atomic<bool> answered_{true};
};

}  // namespace pavo
