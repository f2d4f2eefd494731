#include "commands/geometry_json.h"

#include <cmath>
#include <string>

namespace pavo {
namespace {

using nlohmann::json;

// The pair of numbers under `first` and `second`, physical unless tagged.
struct Pair {
  double first = 0;
  double second = 0;
  bool logical = false;
};

Result<Pair> ReadPair(const CommandArguments& args, std::string_view key, const json& value,
                      const char* first, const char* second) {
  const std::string expected = std::string("an object with numbers `") + first + "` and `" +
                               second + "`, plain or under `Physical` or `Logical`";
  const json* numbers = &value;
  bool logical = false;
  if (value.is_object() && value.size() == 1) {
    if (auto tagged = value.find("Logical"); tagged != value.end()) {
      numbers = &*tagged;
      logical = true;
    } else if (auto physical = value.find("Physical"); physical != value.end()) {
      numbers = &*physical;
    }
  }
  if (!numbers->is_object()) return Fail(args.InvalidType(key, value, expected));
  auto a = numbers->find(first);
  auto b = numbers->find(second);
  if (a == numbers->end() || b == numbers->end() || !a->is_number() || !b->is_number() ||
      !std::isfinite(a->get<double>()) || !std::isfinite(b->get<double>())) {
    return Fail(args.Error(key, "invalid value: " + value.dump() + ", expected " + expected));
  }
  return Pair{a->get<double>(), b->get<double>(), logical};
}

Result<RequestedSize> ToSize(const CommandArguments& args, std::string_view key,
                             const json& value) {
  return ReadPair(args, key, value, "width", "height")
      .and_then([&](const Pair& pair) -> Result<RequestedSize> {
        if (pair.first < 0 || pair.second < 0) {
          return Fail(args.Error(key, "a size cannot be negative"));
        }
        return RequestedSize{pair.first, pair.second, pair.logical};
      });
}

}  // namespace

json ToJson(const PhysicalPosition& position) { return {{"x", position.x}, {"y", position.y}}; }

json ToJson(const PhysicalSize& size) { return {{"width", size.width}, {"height", size.height}}; }

json ToJson(const Monitor& monitor) {
  return {{"name", monitor.name},
          {"position", ToJson(monitor.position)},
          {"size", ToJson(monitor.size)},
          {"workArea",
           {{"position", ToJson(monitor.work_area_position)},
            {"size", ToJson(monitor.work_area_size)}}},
          {"scaleFactor", monitor.scale_factor}};
}

Result<RequestedSize> SizeArgument(const CommandArguments& args, std::string_view key) {
  return args.Field(key, true).and_then(
      [&](const json* field) { return ToSize(args, key, *field); });
}

Result<std::optional<RequestedSize>> OptionalSizeArgument(const CommandArguments& args,
                                                          std::string_view key) {
  return args.Field(key, false)
      .and_then([&](const json* field) -> Result<std::optional<RequestedSize>> {
        if (field == nullptr) return std::optional<RequestedSize>();
        return ToSize(args, key, *field).transform([](RequestedSize size) {
          return std::optional<RequestedSize>(size);
        });
      });
}

Result<RequestedPosition> PositionArgument(const CommandArguments& args, std::string_view key) {
  return args.Field(key, true)
      .and_then([&](const json* field) { return ReadPair(args, key, *field, "x", "y"); })
      .transform([](const Pair& pair) {
        return RequestedPosition{pair.first, pair.second, pair.logical};
      });
}

}  // namespace pavo
