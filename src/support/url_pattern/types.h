// The plain values of the URL pattern API: a pattern or URL given as
// separate components, the options of a pattern, and what a match yields.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pavo {

// Components of a pattern (for UrlPattern::Compile) or of a URL (for Test
// and Exec). An absent component of a pattern matches anything, unless the
// base URL supplies it; an absent component of a URL is empty.
struct UrlPatternInit {
  std::optional<std::string> protocol;  // "https" (a trailing ":" is dropped)
  std::optional<std::string> username;
  std::optional<std::string> password;
  std::optional<std::string> hostname;
  std::optional<std::string> port;
  std::optional<std::string> pathname;
  std::optional<std::string> search;  // a leading "?" is dropped
  std::optional<std::string> hash;    // a leading "#" is dropped
  std::optional<std::string> base_url;
};

struct UrlPatternOptions {
  // Case-insensitive pathname, search and hash.
  bool ignore_case = false;
};

// Group values in the order the groups appear in the component's pattern;
// a group that took no part in the match ("/:id?" against "/") is nullopt.
using UrlPatternGroups = std::vector<std::pair<std::string, std::optional<std::string>>>;

struct UrlPatternComponentResult {
  std::string input;  // the canonical component value that was matched
  UrlPatternGroups groups;

  // The value of the group `name`; nullopt when there is no such group or
  // it did not take part.
  std::optional<std::string> Group(std::string_view name) const {
    for (const auto& [group_name, value] : groups) {
      if (group_name == name) return value;
    }
    return std::nullopt;
  }
};

struct UrlPatternResult {
  UrlPatternComponentResult protocol;
  UrlPatternComponentResult username;
  UrlPatternComponentResult password;
  UrlPatternComponentResult hostname;
  UrlPatternComponentResult port;
  UrlPatternComponentResult pathname;
  UrlPatternComponentResult search;
  UrlPatternComponentResult hash;
};

}  // namespace pavo
