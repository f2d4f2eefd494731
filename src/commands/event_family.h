// The event family: pages register and drop listeners and emit events.
// Every command runs as a task on the task runner and answers from there.
#pragma once

#include <memory>

#include "bridge/event_bus.h"
#include "commands/builtin_family.h"
#include "support/task_runner.h"

namespace pavo {

class EventFamily : public BuiltinFamily {
 public:
  // `tasks` outlives the family; without one the commands run on the
  // calling thread.
  EventFamily(PlatformFacts platform, std::shared_ptr<EventBus> events, TaskRunner* tasks);

 private:
  using Command = Result<nlohmann::json> (*)(EventBus& events, WebviewHandle* webview,
                                             const InvokeBody& payload);
  void RunAsTask(Invocation& invocation, Command command);

  std::shared_ptr<EventBus> events_;
  TaskRunner* tasks_;
};

}  // namespace pavo
