// Result<T>: the value of an operation that can fail, or the text of its error.
// Used across the core wherever a failure is an expected outcome rather than
// a broken invariant (those go to the fatal path instead).
//
// Results chain: `read().and_then(check).transform(wrap)` runs each step on
// the value and passes the first error through, so a sequence of fallible
// steps needs no test-and-return of each error between them. Where a
// function reads several values that do not follow from one another, the
// early-return helpers at the end say the same in one line a value:
//   PAVO_ASSIGN_OR_RETURN(std::string name, args.String("name"));
//   PAVO_RETURN_IF_ERROR(CheckEventName(name));
// and their `_WITH` forms first put the error in the caller's terms:
//   PAVO_ASSIGN_OR_RETURN_WITH(ErrorPrefix("invalid start URL: "), Url start, Url::Parse(text));
//
// An error has a kind besides its text, so that a caller can tell "this
// cannot be done here" from a failure without reading the text.
#pragma once

#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace pavo {

enum class ErrorKind {
  kFailed,       // the operation was tried and did not succeed
  kUnavailable,  // the operation does not exist here (on this platform, say)
};

struct Error {
  std::string message;
  ErrorKind kind = ErrorKind::kFailed;
};

// Marks an error value so that `return Fail("...")` converts into any Result.
inline Error Fail(std::string message, ErrorKind kind = ErrorKind::kFailed) {
  return Error{std::move(message), kind};
}

// An error adjustment (for transform_error and the `_WITH` helpers) that
// says in front of the error's text what was being done.
inline auto ErrorPrefix(std::string context) {
  return [context = std::move(context)](const std::string& reason) { return context + reason; };
}

template <typename T>
class Result;

namespace result_detail {
template <typename R>
struct IsResult : std::false_type {};
template <typename U>
struct IsResult<Result<U>> : std::true_type {};
}  // namespace result_detail

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}      // NOLINT
  Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}  // NOLINT

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const std::string& error() const { return failure().message; }
  ErrorKind error_kind() const { return failure().kind; }
  const Error& failure() const { return std::get<1>(state_); }

  // The result of `f(value)` (itself a Result), or this error.
  template <typename F>
  auto and_then(F&& f) && {
    using Next = std::invoke_result_t<F, T&&>;
    static_assert(result_detail::IsResult<Next>::value, "and_then needs a step returning a Result");
    if (!ok()) return Next(failure());
    return std::invoke(std::forward<F>(f), std::move(*this).value());
  }
  template <typename F>
  auto and_then(F&& f) const& {
    using Next = std::invoke_result_t<F, const T&>;
    static_assert(result_detail::IsResult<Next>::value, "and_then needs a step returning a Result");
    if (!ok()) return Next(failure());
    return std::invoke(std::forward<F>(f), value());
  }

  // `f(value)` as a Result, or this error.
  template <typename F>
  auto transform(F&& f) && -> Result<std::invoke_result_t<F, T&&>> {
    if (!ok()) return failure();
    if constexpr (std::is_void_v<std::invoke_result_t<F, T&&>>) {
      std::invoke(std::forward<F>(f), std::move(*this).value());
      return {};
    } else {
      return std::invoke(std::forward<F>(f), std::move(*this).value());
    }
  }
  template <typename F>
  auto transform(F&& f) const& -> Result<std::invoke_result_t<F, const T&>> {
    if (!ok()) return failure();
    if constexpr (std::is_void_v<std::invoke_result_t<F, const T&>>) {
      std::invoke(std::forward<F>(f), value());
      return {};
    } else {
      return std::invoke(std::forward<F>(f), value());
    }
  }

  // This result with `f(error text)` as its error text: an error said in
  // the caller's terms. The kind stays.
  template <typename F>
  Result transform_error(F&& f) && {
    if (ok()) return std::move(*this);
    return Error{std::invoke(std::forward<F>(f), error()), error_kind()};
  }

  // Just the outcome, without the value.
  Result<void> status() const;

 private:
  std::variant<T, Error> state_;
};

// Result of an operation that produces nothing but may fail.
template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : error_(std::move(error)), ok_(false) {}  // NOLINT

  bool ok() const { return ok_; }
  explicit operator bool() const { return ok_; }
  const std::string& error() const { return error_.message; }
  ErrorKind error_kind() const { return error_.kind; }
  const Error& failure() const { return error_; }

  // The result of `f()` (itself a Result), or this error.
  template <typename F>
  auto and_then(F&& f) const {
    using Next = std::invoke_result_t<F>;
    static_assert(result_detail::IsResult<Next>::value, "and_then needs a step returning a Result");
    if (!ok()) return Next(error_);
    return std::invoke(std::forward<F>(f));
  }

  // `f()` as a Result, or this error.
  template <typename F>
  auto transform(F&& f) const -> Result<std::invoke_result_t<F>> {
    if (!ok()) return error_;
    if constexpr (std::is_void_v<std::invoke_result_t<F>>) {
      std::invoke(std::forward<F>(f));
      return {};
    } else {
      return std::invoke(std::forward<F>(f));
    }
  }

  // This result with `f(error text)` as its error text. The kind stays.
  template <typename F>
  Result transform_error(F&& f) const {
    if (ok()) return {};
    return Error{std::invoke(std::forward<F>(f), error()), error_kind()};
  }

 private:
  Error error_;
  bool ok_ = true;
};

template <typename T>
Result<void> Result<T>::status() const {
  if (!ok()) return failure();
  return {};
}

}  // namespace pavo

// The early-return helpers. Each evaluates `expression` (a Result) once; on
// an error the enclosing function returns that error. The expression may
// hold commas (a braced list). The `_WITH` forms take first an adjustment,
// a callable from the error's text to the text returned (such as
// ErrorPrefix(...)); the kind stays. An adjustment with a comma outside
// parentheses (a lambda's capture list) goes in parentheses.
#define PAVO_RESULT_NAME_JOIN(a, b) a##b
#define PAVO_RESULT_NAME(line) PAVO_RESULT_NAME_JOIN(pavo_result_, line)

namespace pavo::result_detail {
struct KeepError {
  const std::string& operator()(const std::string& reason) const { return reason; }
};
}  // namespace pavo::result_detail

// Otherwise `declaration` (such as `auto value`) takes the value.
#define PAVO_ASSIGN_OR_RETURN(declaration, ...) \
  PAVO_ASSIGN_OR_RETURN_WITH(::pavo::result_detail::KeepError{}, declaration, __VA_ARGS__)
#define PAVO_ASSIGN_OR_RETURN_WITH(adjust, declaration, ...) \
  PAVO_ASSIGN_OR_RETURN_AS(PAVO_RESULT_NAME(__LINE__), adjust, declaration, __VA_ARGS__)
#define PAVO_ASSIGN_OR_RETURN_AS(result, adjust, declaration, ...)                             \
  auto result = (__VA_ARGS__);                                                                 \
  if (!result) return ::pavo::Error{std::invoke(adjust, result.error()), result.error_kind()}; \
  declaration = std::move(result).value()

// Otherwise the value, if any, is dropped.
#define PAVO_RETURN_IF_ERROR(...) \
  PAVO_RETURN_IF_ERROR_WITH(::pavo::result_detail::KeepError{}, __VA_ARGS__)
#define PAVO_RETURN_IF_ERROR_WITH(adjust, ...)                                                \
  if (auto pavo_result = (__VA_ARGS__); !pavo_result) {                                       \
    return ::pavo::Error{std::invoke(adjust, pavo_result.error()), pavo_result.error_kind()}; \
  }                                                                                           \
  static_assert(true, "a semicolon after PAVO_RETURN_IF_ERROR(...)")
