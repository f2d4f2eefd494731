/*
 * Compiles one component's pattern text into a parts list, derives from that list both the regular
 * expression and the normalized pattern string, and on a match pairs captures by position with the
 * names gathered while the expression was generated.
 */
#include "support/url_pattern/component.h"

#include <algorithm>
#include <utility>

namespace pavo::url_pattern_internal {

Result<UrlPatternComponent> UrlPatternComponent::Compile(std::string_view input,
                                                         EncodingCallback encode,
                                                         const PatternOptions& options) {
  PAVO_ASSIGN_OR_RETURN(const std::vector<Part> parts, ParsePatternString(input, options, encode));
  GeneratedRegExp generated = GenerateRegularExpression(parts, options);
  PAVO_ASSIGN_OR_RETURN(PatternRegExp regexp,
                        PatternRegExp::Compile(generated.source, options.ignore_case));
  // The parser turns a custom expression equal to a wildcard's own text into a wildcard part, so
  // "(.*)" leaves this false while "(a|b)" sets it.
  const bool has_regexp_groups = std::any_of(
      parts.begin(), parts.end(), [](const Part& part) { return part.type == PartType::kRegexp; });
  return UrlPatternComponent(GeneratePatternString(parts, options), std::move(regexp),
                             std::move(generated.names), has_regexp_groups);
}

std::optional<UrlPatternGroups> UrlPatternComponent::Match(std::string_view input) const {
  std::optional<RegExpCaptures> captures = regexp_.Exec(input);
  if (!captures) return std::nullopt;
  // Groups nested inside a custom expression shift the numbering, as they
  // do for the standard's own matcher; extra captures have no name.
  UrlPatternGroups groups;
  // Capture 0 is the whole match, so name i belongs to capture i + 1 and one capture is taken off
  // the count.
  const size_t count = std::min(group_names_.size(), captures->size() - 1);
  groups.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    groups.emplace_back(group_names_[i], std::move((*captures)[i + 1]));
  }
  return groups;
}

bool MatchesSpecialScheme(const UrlPatternComponent& protocol) {
  for (std::string_view scheme : {"ftp", "file", "http", "https", "ws", "wss"}) {
    if (protocol.Matches(scheme)) return true;
  }
  return false;
}

}  // namespace pavo::url_pattern_internal
