// The answer to one invocation: a success carrying JSON text or raw bytes,
// or an error carrying a JSON value (refusals send their text as a string).
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <variant>
#include <vector>

#include "support/result.h"

namespace pavo {

struct JsonText {
  std::string text;
};
using RawBytes = std::vector<std::uint8_t>;

struct InvokeResponse {
  struct Ok {
    std::variant<JsonText, RawBytes> body;
  };
  struct Err {
    nlohmann::json value;
  };
  std::variant<Ok, Err> result;

  static InvokeResponse Json(const nlohmann::json& value) { return {Ok{JsonText{value.dump()}}}; }
  static InvokeResponse JsonTextOf(std::string text) { return {Ok{JsonText{std::move(text)}}}; }
  static InvokeResponse Bytes(RawBytes bytes) { return {Ok{std::move(bytes)}}; }
  static InvokeResponse Error(nlohmann::json value) { return {Err{std::move(value)}}; }
  // The value as JSON, or the error's text.
  static InvokeResponse Of(const Result<nlohmann::json>& answer) {
    return answer ? Json(*answer) : Error(answer.error());
  }

  bool ok() const { return std::holds_alternative<Ok>(result); }
};

}  // namespace pavo
