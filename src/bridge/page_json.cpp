#include "bridge/page_json.h"

#include <string>
#include <utility>
#include <vector>

namespace pavo {
namespace {

using nlohmann::json;

// Reads the text as events without building anything and stops at the first
// container that would go past the limit.
class NestingCheck : public nlohmann::json_sax<json> {
 public:
  explicit NestingCheck(std::size_t limit) : limit_(limit) {}

  bool too_deep() const { return too_deep_; }

  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return Enter(); }
  bool key(string_t&) override { return true; }
  bool end_object() override { return Leave(); }
  bool start_array(std::size_t) override { return Enter(); }
  bool end_array() override { return Leave(); }
  // Syntax errors are reported by the parse that follows, in its words.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  bool Enter() {
    too_deep_ = ++depth_ > limit_;
    return !too_deep_;
  }
  bool Leave() {
    --depth_;
    return true;
  }

  std::size_t limit_;
  std::size_t depth_ = 0;
  bool too_deep_ = false;
};

std::string WithoutExceptionId(std::string_view what) {
  // nlohmann prefixes its messages with an exception id that means nothing to a page.
  if (auto end = what.find("] ");
      what.starts_with("[json.exception.") && end != std::string_view::npos) {
    what.remove_prefix(end + 2);
  }
  return std::string(what);
}

}  // namespace

std::string PageJsonTooDeepMessage() {
  return "JSON value nested deeper than " + std::to_string(kPageJsonDepthLimit) + " levels";
}

Result<json> ParseJsonText(std::string_view text, std::size_t depth_limit) {
  NestingCheck nesting(depth_limit);
  // Never throws: parse errors end the pass through parse_error.
  json::sax_parse(text, &nesting);
  if (nesting.too_deep()) return Fail(PageJsonTooDeepMessage());
  try {
    return json::parse(text);
  } catch (const json::exception& error) {
    // Syntax errors and number overflows alike.
    return Fail(WithoutExceptionId(error.what()));
  }
}

bool JsonDepthWithin(const json& value, std::size_t limit) {
  // Each entry is a container and its nesting level.
  std::vector<std::pair<const json*, std::size_t>> pending;
  if (value.is_structured()) pending.emplace_back(&value, 1);
  while (!pending.empty()) {
    auto [container, level] = pending.back();
    pending.pop_back();
    if (level > limit) return false;
    for (const json& child : *container) {
      if (child.is_structured()) pending.emplace_back(&child, level + 1);
    }
  }
  return true;
}

}  // namespace pavo
