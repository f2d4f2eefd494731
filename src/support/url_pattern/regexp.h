// The regular expressions of URL patterns: the expression each pattern
// component compiles to, including the groups authors write by hand
// ("/:id(\\d+)"). ECMAScript syntax as the "v" (unicode sets) flag reads it,
// matched over code points.
//
// A small engine of our own rather than std::regex: std::regex lacks the
// unicode-sets syntax (class subtraction and intersection, the stricter
// escapes that make "(\\m)" an error), named groups and lookbehind, matches
// bytes instead of code points, and its recursive matcher can exhaust the
// stack on a long input. This one is a backtracking machine with an explicit
// stack and a step budget, so a hostile pattern or URL costs bounded time.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/result.h"

namespace pavo::url_pattern_internal {

// The captures of one match: [0] is the whole match and [i] group i, or
// nullopt where group i took no part in the match.
using RegExpCaptures = std::vector<std::optional<std::string>>;

struct RegExpProgram;

class PatternRegExp {
 public:
  // Fails on a syntax error and on what the engine does not support
  // (Unicode property escapes, \q{} strings, inline modifiers).
  static Result<PatternRegExp> Compile(std::string_view source, bool ignore_case);

  // RegExp.prototype.exec without the global flag: the leftmost match.
  // nullopt when nothing matches, or when finding out would take more steps
  // than the budget allows (which callers must treat as no match).
  std::optional<RegExpCaptures> Exec(std::string_view input) const;

  size_t group_count() const;

 private:
  explicit PatternRegExp(std::shared_ptr<const RegExpProgram> program)
      : program_(std::move(program)) {}

  std::shared_ptr<const RegExpProgram> program_;
};

}  // namespace pavo::url_pattern_internal
