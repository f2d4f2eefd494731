// The compiled form of a URL pattern regular expression: instructions for a
// backtracking machine. regexp_compiler.cpp makes a program from a syntax
// tree; regexp_matcher.cpp runs one over an input within a step budget.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "support/url_pattern/regexp_charset.h"
#include "support/url_pattern/regexp_syntax.h"

namespace pavo::url_pattern_internal::regexp {

enum class Op : uint8_t {
  kChar,
  kAny,
  kSet,
  kSplit,     // continue at a, or on failure at b
  kJump,      // to a
  kSave,      // slot a = position
  kClear,     // slots [a, b) = unset
  kMark,      // slot a = position (the start of a loop iteration)
  kProgress,  // fail unless the position moved since slot a was marked
  kAssertStart,
  kAssertEnd,
  kWordBoundary,
  kNotWordBoundary,
  kLook,  // run the sub-program that follows; go on at a
  kBackreference,
  kMatch,
};

struct Instruction {
  Op op;
  bool backward = false;  // consumes leftwards (inside a lookbehind)
  bool negative = false;  // kLook
  int a = 0;
  int b = 0;
  char32_t ch = 0;
};

}  // namespace pavo::url_pattern_internal::regexp

namespace pavo::url_pattern_internal {

struct RegExpProgram {
  std::vector<regexp::Instruction> code;
  std::vector<regexp::CharSet> sets;
  int group_count = 0;
  int slot_count = 0;
  bool ignore_case = false;
  bool anchored = false;
};

}  // namespace pavo::url_pattern_internal

namespace pavo::url_pattern_internal::regexp {

// Fills in the code of `program` (whose group count is set) for `root`;
// false when the program would grow past its bound.
bool GenerateProgram(const Node& root, RegExpProgram& program);

// The capture slots of the leftmost match (2 * group + 0/1 = start/end, in
// code points; -1 where a group took no part), or nullopt when nothing
// matches or when finding out would take more steps than the budget allows.
std::optional<std::vector<int>> MatchLeftmost(const RegExpProgram& program,
                                              std::u32string_view input);

}  // namespace pavo::url_pattern_internal::regexp
