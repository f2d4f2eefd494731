#include "commands/command_arguments.h"

#include "bridge/event_name.h"

namespace pavo {

using nlohmann::json;

CommandArguments::CommandArguments(std::string_view command, const InvokeBody& payload)
    : command_(command),
      object_(std::get_if<json>(&payload)),
      raw_(std::get_if<std::vector<std::uint8_t>>(&payload)) {}

std::string CommandArguments::Error(std::string_view key, std::string_view reason) const {
  return InvalidArgsError(key, command_, reason);
}

std::string CommandArguments::InvalidType(std::string_view key, const json& value,
                                          std::string_view expected) const {
  return Error(key, "invalid type: " + std::string(value.type_name()) + ", expected " +
                        std::string(expected));
}

Result<const json*> CommandArguments::Field(std::string_view key, bool required) const {
  if (object_ == nullptr) {
    return Fail(Error(key, "command " + std::string(command_) + " expected a value for key " +
                               std::string(key) + " but the invocation carried raw bytes"));
  }
  if (object_->is_object()) {
    if (auto it = object_->find(key); it != object_->end() && !it->is_null()) return &*it;
  }
  if (!required) return static_cast<const json*>(nullptr);
  return Fail(
      Error(key, "command " + std::string(command_) + " missing required key " + std::string(key)));
}

Result<std::string> CommandArguments::String(std::string_view key) const {
  return Field(key, true).and_then([&](const json* field) -> Result<std::string> {
    if (!field->is_string()) return Fail(InvalidType(key, *field, "a string"));
    return field->get<std::string>();
  });
}

Result<std::optional<std::string>> CommandArguments::OptionalString(std::string_view key) const {
  return Field(key, false).and_then([&](const json* field) -> Result<std::optional<std::string>> {
    if (field == nullptr) return std::optional<std::string>();
    if (!field->is_string()) return Fail(InvalidType(key, *field, "a string"));
    return std::optional<std::string>(field->get<std::string>());
  });
}

Result<bool> CommandArguments::Bool(std::string_view key) const {
  return Field(key, true).and_then([&](const json* field) -> Result<bool> {
    if (!field->is_boolean()) return Fail(InvalidType(key, *field, "a boolean"));
    return field->get<bool>();
  });
}

Result<double> CommandArguments::Number(std::string_view key) const {
  return Field(key, true).and_then([&](const json* field) -> Result<double> {
    if (!field->is_number()) return Fail(InvalidType(key, *field, "a number"));
    return field->get<double>();
  });
}

Result<std::int64_t> CommandArguments::Integer(std::string_view key, std::int64_t minimum,
                                               std::int64_t maximum) const {
  PAVO_ASSIGN_OR_RETURN(const json* field, Field(key, true));
  const json& value = *field;
  const std::string expected =
      "an integer from " + std::to_string(minimum) + " to " + std::to_string(maximum);
  if (!value.is_number_integer()) return Fail(InvalidType(key, value, expected));
  if (value.is_number_unsigned() &&
      value.get<std::uint64_t>() > static_cast<std::uint64_t>(maximum)) {
    return Fail(Error(key, "invalid value: " + value.dump() + ", expected " + expected));
  }
  const std::int64_t number = value.get<std::int64_t>();
  if (number < minimum || number > maximum) {
    return Fail(Error(key, "invalid value: " + value.dump() + ", expected " + expected));
  }
  return number;
}

Result<std::vector<std::string>> CommandArguments::Strings(std::string_view key) const {
  PAVO_ASSIGN_OR_RETURN(const json* field, Field(key, true));
  const json& value = *field;
  if (!value.is_array()) return Fail(InvalidType(key, value, "a sequence of strings"));
  std::vector<std::string> strings;
  for (const json& item : value) {
    if (!item.is_string()) return Fail(InvalidType(key, item, "a string"));
    strings.push_back(item.get<std::string>());
  }
  return strings;
}

Result<std::vector<std::uint8_t>> CommandArguments::Bytes(std::string_view key) const {
  PAVO_ASSIGN_OR_RETURN(const json* field, Field(key, true));
  const json& value = *field;
  if (!value.is_array()) return Fail(InvalidType(key, value, "a sequence of bytes"));
  std::vector<std::uint8_t> bytes;
  bytes.reserve(value.size());
  for (const json& item : value) {
    if (!item.is_number_integer() || item.get<std::int64_t>() < 0 ||
        item.get<std::int64_t>() > 255) {
      return Fail(Error(key, "invalid value: " + item.dump() + ", expected a byte"));
    }
    bytes.push_back(static_cast<std::uint8_t>(item.get<std::int64_t>()));
  }
  return bytes;
}

}  // namespace pavo
