#include "commands/event_family.h"

#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "bridge/event_name.h"
#include "bridge/page_json.h"
#include "support/fatal.h"

namespace pavo {
namespace {

using nlohmann::json;

// The arguments of one command, read from its JSON payload; each failure is
// the command's argument error.
class Arguments {
 public:
  Arguments(std::string_view command, const InvokeBody& payload)
      : command_(command), object_(std::get_if<json>(&payload)) {}

  // Nothing when the key is absent and optional.
  Result<const json*> Field(std::string_view key, bool required) const {
    if (object_ == nullptr) {
      return Fail(Error(key, "command " + std::string(command_) + " expected a value for key " +
                                 std::string(key) + " but the invocation carried raw bytes"));
    }
    if (object_->is_object()) {
      if (auto it = object_->find(key); it != object_->end()) return &*it;
    }
    if (!required) return static_cast<const json*>(nullptr);
    return Fail(Error(
        key, "command " + std::string(command_) + " missing required key " + std::string(key)));
  }

  Result<std::string> EventName() const {
    auto field = Field("event", true);
    if (!field) return Fail(field.error());
    if (!(*field)->is_string()) return Fail(InvalidType("event", **field, "a string"));
    std::string name = (*field)->get<std::string>();
    if (auto checked = CheckEventName(name, command_); !checked) return Fail(checked.error());
    return name;
  }

  Result<EventTarget> Target() const {
    auto field = Field("target", true);
    if (!field) return Fail(field.error());
    auto target = EventTargetFromJson(**field);
    if (!target) return Fail(Error("target", target.error()));
    return target;
  }

  Result<std::uint32_t> Uint32(std::string_view key) const {
    auto field = Field(key, true);
    if (!field) return Fail(field.error());
    const json& value = **field;
    constexpr char kExpected[] = "an unsigned 32-bit integer";
    if (!value.is_number_integer()) return Fail(InvalidType(key, value, kExpected));
    // Values built in code may be signed even when not negative.
    const bool negative = !value.is_number_unsigned() && value.get<std::int64_t>() < 0;
    if (!negative && value.get<std::uint64_t>() <= std::numeric_limits<std::uint32_t>::max()) {
      return static_cast<std::uint32_t>(value.get<std::uint64_t>());
    }
    return Fail(Error(key, "invalid value: " + value.dump() + ", expected " + kExpected));
  }

  // The payload to emit; nothing when absent. The transports only hand on
  // bounded values, but a family may be called with a value built in code,
  // and emitting serialises the payload recursively.
  Result<const json*> Payload() const {
    auto field = Field("payload", false);
    if (field && *field != nullptr && !JsonDepthWithin(**field)) {
      return Fail(Error("payload", PageJsonTooDeepMessage()));
    }
    return field;
  }

 private:
  std::string Error(std::string_view key, std::string_view reason) const {
    return InvalidArgsError(key, command_, reason);
  }
  std::string InvalidType(std::string_view key, const json& value,
                          std::string_view expected) const {
    return Error(key, "invalid type: " + std::string(value.type_name()) + ", expected " +
                          std::string(expected));
  }

  std::string_view command_;
  const json* object_;
};

InvokeResponse Failure(const std::string& message) { return InvokeResponse::Error(message); }

InvokeResponse Listen(EventBus& events, WebviewHandle* webview, const InvokeBody& payload) {
  Arguments args("listen", payload);
  auto event = args.EventName();
  if (!event) return Failure(event.error());
  auto target = args.Target();
  if (!target) return Failure(target.error());
  auto handler = args.Uint32("handler");
  if (!handler) return Failure(handler.error());
  if (webview == nullptr) return Failure("failed to acquire webview reference");
  return InvokeResponse::Json(events.Listen(*webview, *event, *target, *handler));
}

InvokeResponse Unlisten(EventBus& events, WebviewHandle* webview, const InvokeBody& payload) {
  Arguments args("unlisten", payload);
  auto event = args.EventName();
  if (!event) return Failure(event.error());
  auto id = args.Uint32("eventId");
  if (!id) return Failure(id.error());
  if (webview != nullptr) events.Unlisten(webview->label(), *event, *id);
  return InvokeResponse::Json(nullptr);
}

InvokeResponse Emit(EventBus& events, WebviewHandle*, const InvokeBody& payload) {
  Arguments args("emit", payload);
  auto event = args.EventName();
  if (!event) return Failure(event.error());
  auto value = args.Payload();
  if (!value) return Failure(value.error());
  events.EmitToAll(*event, *value);
  return InvokeResponse::Json(nullptr);
}

InvokeResponse EmitTo(EventBus& events, WebviewHandle*, const InvokeBody& payload) {
  Arguments args("emit_to", payload);
  auto target = args.Target();
  if (!target) return Failure(target.error());
  auto event = args.EventName();
  if (!event) return Failure(event.error());
  auto value = args.Payload();
  if (!value) return Failure(value.error());
  events.EmitTo(*target, *event, *value);
  return InvokeResponse::Json(nullptr);
}

}  // namespace

EventFamily::EventFamily(PlatformFacts platform, std::shared_ptr<EventBus> events,
                         TaskRunner* tasks)
    : BuiltinFamily("event", std::move(platform)), events_(std::move(events)), tasks_(tasks) {
  if (!events_) Fatal("the event family was made without an event bus");
  Define("listen", [this](Invocation& invocation) { RunAsTask(invocation, &Listen); });
  Define("unlisten", [this](Invocation& invocation) { RunAsTask(invocation, &Unlisten); });
  Define("emit", [this](Invocation& invocation) { RunAsTask(invocation, &Emit); });
  Define("emit_to", [this](Invocation& invocation) { RunAsTask(invocation, &EmitTo); });
}

void EventFamily::RunAsTask(Invocation& invocation, Command command) {
  // Tasks must be copyable, the responder is not: both travel shared.
  auto responder = std::make_shared<Responder>(std::move(invocation.responder));
  auto payload = std::make_shared<const InvokeBody>(std::move(invocation.payload));
  std::function<void()> task = [command, events = events_, webview = invocation.webview, responder,
                                payload] {
    responder->Respond(command(*events, webview.get(), *payload));
  };
  if (tasks_ != nullptr) {
    tasks_->Post(std::move(task));
  } else {
    task();
  }
}

}  // namespace pavo
