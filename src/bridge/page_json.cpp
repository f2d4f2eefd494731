#include "bridge/page_json.h"

#include <string>
#include <utility>
#include <vector>

namespace pavo {
namespace {

using nlohmann::json;

// Builds the value as the parser reads the text, and stops at the first
// container that would go past the limit, so a text is read once and a
// too-deep one is never built beyond the limit. Builds what json::parse
// builds: a repeated key keeps its last value.
class BoundedBuilder {
 public:
  using number_integer_t = json::number_integer_t;
  using number_unsigned_t = json::number_unsigned_t;
  using number_float_t = json::number_float_t;
  using string_t = json::string_t;
  using binary_t = json::binary_t;

  BoundedBuilder(json& root, std::size_t limit) : root_(root), limit_(limit) {}

  bool too_deep() const { return too_deep_; }
  const std::string& error() const { return error_; }

  bool null() { return Scalar(nullptr); }
  bool boolean(bool value) { return Scalar(value); }
  bool number_integer(number_integer_t value) { return Scalar(value); }
  bool number_unsigned(number_unsigned_t value) { return Scalar(value); }
  bool number_float(number_float_t value, const string_t&) { return Scalar(value); }
  bool string(string_t& value) { return Scalar(std::move(value)); }
  bool binary(binary_t& value) { return Scalar(std::move(value)); }
  bool start_object(std::size_t) { return Open(json::value_t::object); }
  bool key(string_t& name) {
    member_ = &(*open_.back())[std::move(name)];
    return true;
  }
  bool end_object() { return Close(); }
  bool start_array(std::size_t) { return Open(json::value_t::array); }
  bool end_array() { return Close(); }
  template <class Exception>
  bool parse_error(std::size_t, const std::string&, const Exception& exception) {
    error_ = exception.what();
    return false;
  }

 private:
  // Places a value where the text has it: the root, the next element of the
  // open array, or the member whose key was just read.
  template <class Value>
  json* Put(Value&& value) {
    if (open_.empty()) {
      root_ = json(std::forward<Value>(value));
      return &root_;
    }
    if (open_.back()->is_array()) {
      open_.back()->emplace_back(std::forward<Value>(value));
      return &open_.back()->back();
    }
    *member_ = json(std::forward<Value>(value));
    return member_;
  }
  template <class Value>
  bool Scalar(Value&& value) {
    Put(std::forward<Value>(value));
    return true;
  }
  bool Open(json::value_t kind) {
    if (open_.size() >= limit_) {
      too_deep_ = true;
      return false;
    }
    open_.push_back(Put(kind));
    return true;
  }
  bool Close() {
    open_.pop_back();
    return true;
  }

  json& root_;
  std::size_t limit_;
  std::vector<json*> open_;
  json* member_ = nullptr;
  bool too_deep_ = false;
  std::string error_;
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
  json value;
  BoundedBuilder builder(value, depth_limit);
  // Never throws: parse errors, number overflows included, end the read
  // through parse_error.
  if (json::sax_parse(text, &builder)) return value;
  if (builder.too_deep()) return Fail(PageJsonTooDeepMessage());
  return Fail(WithoutExceptionId(builder.error()));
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
