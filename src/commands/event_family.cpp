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
    PAVO_ASSIGN_OR_RETURN(const json* field, Field("event", true));
    if (!field->is_string()) return Fail(InvalidType("event", *field, "a string"));
    std::string name = field->get<std::string>();
    PAVO_RETURN_IF_ERROR(CheckEventName(name, command_));
    return name;
  }

  Result<EventTarget> Target() const {
    return Field("target", true).and_then([&](const json* field) {
      return EventTargetFromJson(*field).transform_error(
          [&](const std::string& reason) { return Error("target", reason); });
    });
  }

  Result<std::uint32_t> Uint32(std::string_view key) const {
    PAVO_ASSIGN_OR_RETURN(const json* field, Field(key, true));
    const json& value = *field;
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

Result<json> Listen(EventBus& events, WebviewHandle* webview, const InvokeBody& payload) {
  Arguments args("listen", payload);
  PAVO_ASSIGN_OR_RETURN(const std::string event, args.EventName());
  PAVO_ASSIGN_OR_RETURN(const EventTarget target, args.Target());
  PAVO_ASSIGN_OR_RETURN(const std::uint32_t handler, args.Uint32("handler"));
  if (webview == nullptr) return Fail("failed to acquire webview reference");
  return json(events.Listen(*webview, event, target, handler));
}

Result<json> Unlisten(EventBus& events, WebviewHandle* webview, const InvokeBody& payload) {
  Arguments args("unlisten", payload);
  PAVO_ASSIGN_OR_RETURN(const std::string event, args.EventName());
  PAVO_ASSIGN_OR_RETURN(const std::uint32_t id, args.Uint32("eventId"));
  if (webview != nullptr) events.Unlisten(webview->label(), event, id);
  return json(nullptr);
}

Result<json> Emit(EventBus& events, WebviewHandle*, const InvokeBody& payload) {
  Arguments args("emit", payload);
  PAVO_ASSIGN_OR_RETURN(const std::string event, args.EventName());
  PAVO_ASSIGN_OR_RETURN(const json* value, args.Payload());
  events.EmitToAll(event, value);
  return json(nullptr);
}

Result<json> EmitTo(EventBus& events, WebviewHandle*, const InvokeBody& payload) {
  Arguments args("emit_to", payload);
  PAVO_ASSIGN_OR_RETURN(const EventTarget target, args.Target());
  PAVO_ASSIGN_OR_RETURN(const std::string event, args.EventName());
  PAVO_ASSIGN_OR_RETURN(const json* value, args.Payload());
  events.EmitTo(target, event, value);
  return json(nullptr);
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
    responder->Respond(InvokeResponse::Of(command(*events, webview.get(), *payload)));
  };
  if (tasks_ != nullptr) {
    tasks_->Post(std::move(task));
  } else {
    task();
  }
}

}  // namespace pavo
