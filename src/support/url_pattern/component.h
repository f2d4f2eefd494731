// One compiled component of a URL pattern (its protocol, its pathname, ...):
// the normalized pattern string, the regular expression it stands for and
// the names of its groups.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/result.h"
#include "support/url_pattern/parser.h"
#include "support/url_pattern/regexp.h"
#include "support/url_pattern/types.h"

namespace pavo::url_pattern_internal {

class UrlPatternComponent {
 public:
  // Fails on malformed pattern syntax, on fixed text the component's
  // canonicalization rejects, and on an invalid custom regular expression.
  static Result<UrlPatternComponent> Compile(std::string_view input, EncodingCallback encode,
                                             const PatternOptions& options);

  const std::string& pattern_string() const { return pattern_string_; }
  bool has_regexp_groups() const { return has_regexp_groups_; }

  // The group values when `input` matches, else nullopt.
  std::optional<UrlPatternGroups> Match(std::string_view input) const;
  bool Matches(std::string_view input) const { return regexp_.Exec(input).has_value(); }

 private:
  UrlPatternComponent(std::string pattern_string, PatternRegExp regexp,
                      std::vector<std::string> group_names, bool has_regexp_groups)
      : pattern_string_(std::move(pattern_string)),
        regexp_(std::move(regexp)),
        group_names_(std::move(group_names)),
        has_regexp_groups_(has_regexp_groups) {}

  std::string pattern_string_;
  PatternRegExp regexp_;
  std::vector<std::string> group_names_;
  bool has_regexp_groups_;
};

// Whether the protocol component matches any of the special schemes (http,
// https, ws, wss, ftp, file), which decides how the pathname is read.
bool MatchesSpecialScheme(const UrlPatternComponent& protocol);

}  // namespace pavo::url_pattern_internal
