// URL patterns as the web platform's URL Pattern Standard defines them:
// "https://*.pavo.example/*", "http{s}?://localhost:*/api/:name". A pattern
// is compiled once and then tested against URLs. The permission set uses
// them to decide which remote pages a grant applies to.
//
// A compiled UrlPattern is immutable; copies share it, and any thread may
// match with it.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "support/result.h"
#include "support/url_pattern/types.h"

namespace pavo {

namespace url_pattern_internal {
struct CompiledUrlPattern;
}  // namespace url_pattern_internal

class UrlPattern {
 public:
  // Compiles a pattern written as one string. A relative pattern ("/api/*",
  // "#top") needs `base_url`, which supplies the components it leaves out.
  // Fails on malformed pattern syntax, on text a URL could not contain
  // ("bad host"), and on an invalid or unsupported regular expression.
  static Result<UrlPattern> Compile(std::string_view pattern,
                                    std::optional<std::string_view> base_url = std::nullopt,
                                    const UrlPatternOptions& options = {});
  // Compiles a pattern given component by component; absent components
  // match anything unless init.base_url supplies them.
  static Result<UrlPattern> Compile(const UrlPatternInit& init,
                                    const UrlPatternOptions& options = {});

  // Whether `url` (parsed against `base_url`, if given) matches. A URL that
  // does not parse matches nothing.
  bool Test(std::string_view url, std::optional<std::string_view> base_url = std::nullopt) const;
  bool Test(const UrlPatternInit& url) const;

  // The component values and group values of a match, or nullopt.
  std::optional<UrlPatternResult> Exec(
      std::string_view url, std::optional<std::string_view> base_url = std::nullopt) const;
  std::optional<UrlPatternResult> Exec(const UrlPatternInit& url) const;

  // The normalized pattern of each component ("*" where anything goes).
  const std::string& protocol() const;
  const std::string& username() const;
  const std::string& password() const;
  const std::string& hostname() const;
  const std::string& port() const;
  const std::string& pathname() const;
  const std::string& search() const;
  const std::string& hash() const;

  // Whether any component has a group with a custom regular expression.
  bool has_regexp_groups() const;

 private:
  explicit UrlPattern(std::shared_ptr<const url_pattern_internal::CompiledUrlPattern> compiled)
      : compiled_(std::move(compiled)) {}

  std::shared_ptr<const url_pattern_internal::CompiledUrlPattern> compiled_;
};

// Decides whether a URL pattern (as text) matches a URL; the same type as
// the permission set's matcher.
using UrlPatternMatcher = std::function<bool(std::string_view pattern, std::string_view url)>;

// A matcher that compiles each pattern string once and keeps it (in a cache
// of its own, under a lock, so the matcher may be called from any thread).
// A pattern that does not compile matches nothing.
UrlPatternMatcher MakeUrlPatternMatcher();

}  // namespace pavo
