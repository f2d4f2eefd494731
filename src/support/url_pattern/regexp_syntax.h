// The syntax tree of a URL pattern regular expression, and the parser that
// makes it (regexp_parser.cpp). The parser bounds nesting, so a hostile
// pattern cannot exhaust the stack of the steps that walk the tree.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "support/result.h"
#include "support/url_pattern/regexp_charset.h"

namespace pavo::url_pattern_internal::regexp {

struct Node {
  enum class Kind {
    kChar,
    kAny,
    kSet,
    kSequence,
    kAlternation,
    kGroup,
    kRepeat,
    kAssertStart,
    kAssertEnd,
    kWordBoundary,
    kNotWordBoundary,
    kLookaround,
    kBackreference,
  };
  explicit Node(Kind k) : kind(k) {}

  Kind kind;
  char32_t ch = 0;
  int set_index = -1;
  int group = 0;           // kGroup: its number (0 = not capturing); kBackreference: target
  std::string group_name;  // kBackreference written as \k<name>, until resolved
  int min = 0;             // kRepeat
  int max = -1;            // kRepeat; -1 = unbounded
  bool greedy = true;      // kRepeat
  int first_group = 0;     // kRepeat: the groups inside, [first_group, end_group)
  int end_group = 0;
  bool behind = false;    // kLookaround
  bool negative = false;  // kLookaround
  std::vector<std::unique_ptr<Node>> children;
};
using NodePtr = std::unique_ptr<Node>;

inline NodePtr MakeNode(Node::Kind kind) { return std::make_unique<Node>(kind); }

struct ParsedRegExp {
  NodePtr root;
  int group_count = 0;
  std::vector<CharSet> sets;  // indexed by Node::set_index
};

// ECMAScript syntax as the "v" (unicode sets) flag reads it; the error names
// the first fault.
Result<ParsedRegExp> ParseRegExp(std::u32string_view source, bool ignore_case);

}  // namespace pavo::url_pattern_internal::regexp
