// Answers an invocation from the reply of a window-control call: the value
// as JSON, the host's error text, or the family's "not available" error
// when the host cannot do it on its platform.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "bridge/invocation.h"
#include "commands/command_arguments.h"
#include "commands/window_control.h"

namespace pavo {

// The answer to a failed call: the host's error text, or `unavailable` for
// an operation the host cannot do on its platform.
inline InvokeResponse FailureAnswer(const Error& error, const std::string& unavailable) {
  return InvokeResponse::Error(error.kind == ErrorKind::kUnavailable ? unavailable : error.message);
}

// Answers through `responder`; `answer` turns the value into the answer.
template <typename T, typename Answer>
WindowControl::Reply<T> ReplyTo(Responder responder, std::string unavailable, Answer answer) {
  auto shared = std::make_shared<Responder>(std::move(responder));
  return
      [shared, unavailable = std::move(unavailable), answer = std::move(answer)](Result<T> result) {
        if (!result) {
          shared->Respond(FailureAnswer(result.failure(), unavailable));
          return;
        }
        shared->Respond(answer(std::move(result.value())));
      };
}

template <typename T, typename Answer>
WindowControl::Reply<T> ReplyTo(Invocation& invocation, std::string unavailable, Answer answer) {
  return ReplyTo<T>(std::move(invocation.responder), std::move(unavailable), std::move(answer));
}

// For calls that reply with nothing: answers null.
inline WindowControl::Reply<void> ReplyNullTo(Responder responder, std::string unavailable) {
  auto shared = std::make_shared<Responder>(std::move(responder));
  return [shared, unavailable = std::move(unavailable)](Result<void> result) {
    if (!result) {
      shared->Respond(FailureAnswer(result.failure(), unavailable));
      return;
    }
    shared->Respond(InvokeResponse::Json(nullptr));
  };
}

inline WindowControl::Reply<void> ReplyNullTo(Invocation& invocation, std::string unavailable) {
  return ReplyNullTo(std::move(invocation.responder), std::move(unavailable));
}

// The "label" argument, or `of_sender` read from the web view that sent the
// command.
inline Result<std::string> LabelArgumentOr(const Invocation& invocation,
                                           const CommandArguments& args,
                                           const std::string& (WebviewHandle::*of_sender)() const) {
  return args.OptionalString("label").and_then(
      [&](std::optional<std::string> label) -> Result<std::string> {
        if (label) return std::move(*label);
        if (!invocation.webview) return Fail("failed to acquire webview reference");
        return ((*invocation.webview).*of_sender)();
      });
}

// The window a command is about: its "label" argument, or the window of
// the web view that sent it.
inline Result<std::string> TargetWindowLabel(const Invocation& invocation,
                                             const CommandArguments& args) {
  return LabelArgumentOr(invocation, args, &WebviewHandle::window_label);
}

// The web view a command is about: its "label" argument, or the sender.
inline Result<std::string> TargetWebviewLabel(const Invocation& invocation,
                                              const CommandArguments& args) {
  return LabelArgumentOr(invocation, args, &WebviewHandle::label);
}

}  // namespace pavo
