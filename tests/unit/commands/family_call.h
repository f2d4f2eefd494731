// Calls one command of a family as the bridge would, from a web view with
// fixed labels, and returns what it answered.
#pragma once

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "../bridge/recording_webview.h"
#include "bridge/command_family.h"

namespace pavo::commands_test {

// A success carries its JSON value (or, for raw bytes, `bytes`); an error
// carries its value.
struct Answer {
  bool ok = false;
  nlohmann::json value;
  std::vector<std::uint8_t> bytes;
};

inline Answer ToAnswer(const InvokeResponse& response) {
  Answer answer;
  if (const auto* ok = std::get_if<InvokeResponse::Ok>(&response.result)) {
    answer.ok = true;
    if (const auto* text = std::get_if<JsonText>(&ok->body)) {
      answer.value = nlohmann::json::parse(text->text);
    } else {
      answer.bytes = std::get<RawBytes>(ok->body);
    }
  } else {
    answer.value = std::get<InvokeResponse::Err>(response.result).value;
  }
  return answer;
}

inline Answer Call(
    CommandFamily& family, std::string command, InvokeBody payload,
    std::shared_ptr<WebviewHandle> webview = std::make_shared<bridge_test::RecordingWebview>()) {
  std::promise<InvokeResponse> answered;
  Invocation invocation;
  invocation.webview = std::move(webview);
  invocation.command = std::move(command);
  invocation.payload = std::move(payload);
  invocation.responder =
      Responder([&](InvokeResponse response) { answered.set_value(std::move(response)); });
  EXPECT_TRUE(family.Accept(invocation)) << "not handled";
  auto future = answered.get_future();
  // Every family here answers before Accept returns or from a fake that
  // answers at once; a missing answer is a fault, not a wait.
  if (future.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
    ADD_FAILURE() << "no answer";
    return {};
  }
  return ToAnswer(future.get());
}

}  // namespace pavo::commands_test
