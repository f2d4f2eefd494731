// The pattern parser of URL patterns: turns one component's pattern string
// ("/books/:id(\\d+)?") into a part list, and a part list into the regular
// expression that matches the component and into the normalized pattern
// string that UrlPattern reports back.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "support/result.h"

namespace pavo::url_pattern_internal {

enum class PartType {
  kFixedText,
  kRegexp,           // a group with a custom expression: "(\\d+)"
  kSegmentWildcard,  // a named group without one: ":id"
  kFullWildcard,     // "*"
};

enum class PartModifier { kNone, kOptional, kZeroOrMore, kOneOrMore };

struct Part {
  PartType type = PartType::kFixedText;
  std::string value;  // fixed text, or the custom expression of kRegexp
  PartModifier modifier = PartModifier::kNone;
  std::string name;  // the group name; numbered ("0", "1", ...) when unnamed
  std::string prefix;
  std::string suffix;
};

struct PatternOptions {
  std::string delimiter;  // segment separator: "" or one ASCII character
  std::string prefix;     // automatic prefix of a group: "" or one character
  bool ignore_case = false;
};

PatternOptions DefaultPatternOptions();
PatternOptions HostnamePatternOptions();
PatternOptions PathnamePatternOptions();

// Validates and canonicalizes a piece of fixed text of a component.
using EncodingCallback = Result<std::string> (*)(std::string_view);

Result<std::vector<Part>> ParsePatternString(std::string_view input, const PatternOptions& options,
                                             EncodingCallback encode);

struct GeneratedRegExp {
  std::string source;              // "^...$"
  std::vector<std::string> names;  // the name of capture group i + 1
};
GeneratedRegExp GenerateRegularExpression(const std::vector<Part>& parts,
                                          const PatternOptions& options);

std::string GeneratePatternString(const std::vector<Part>& parts, const PatternOptions& options);

// Backslash-escapes the characters that are pattern syntax.
std::string EscapePatternString(std::string_view input);
// Backslash-escapes the characters that are regular-expression syntax.
std::string EscapeRegexpString(std::string_view input);

}  // namespace pavo::url_pattern_internal
