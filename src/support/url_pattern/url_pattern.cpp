#include "support/url_pattern/url_pattern.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "support/url/percent_encoding.h"
#include "support/url/url.h"
#include "support/url_pattern/canon.h"
#include "support/url_pattern/component.h"
#include "support/url_pattern/constructor_string.h"
#include "support/url_pattern/parser.h"

namespace pavo {
namespace url_pattern_internal {

// The components in the order the standard lists them.
enum ComponentIndex : size_t {
  kProtocol,
  kUsername,
  kPassword,
  kHostname,
  kPort,
  kPathname,
  kSearch,
  kHash,
  kComponentCount,
};

constexpr std::array<std::optional<std::string> UrlPatternInit::*, kComponentCount> kInitFields = {
    &UrlPatternInit::protocol, &UrlPatternInit::username, &UrlPatternInit::password,
    &UrlPatternInit::hostname, &UrlPatternInit::port,     &UrlPatternInit::pathname,
    &UrlPatternInit::search,   &UrlPatternInit::hash,
};

constexpr std::array<UrlPatternComponentResult UrlPatternResult::*, kComponentCount> kResultFields =
    {
        &UrlPatternResult::protocol, &UrlPatternResult::username, &UrlPatternResult::password,
        &UrlPatternResult::hostname, &UrlPatternResult::port,     &UrlPatternResult::pathname,
        &UrlPatternResult::search,   &UrlPatternResult::hash,
};

struct CompiledUrlPattern {
  std::vector<UrlPatternComponent> components;  // indexed by ComponentIndex
};

namespace {

using ComponentValues = std::array<std::string, kComponentCount>;

// Whether the init describes a pattern (its text is pattern syntax, kept
// as written) or a URL (its text is canonicalized as a URL's would be).
enum class InitType { kPattern, kUrl };

bool Has(const UrlPatternInit& init, std::initializer_list<ComponentIndex> components) {
  for (ComponentIndex component : components) {
    if (init.*kInitFields[component]) return true;
  }
  return false;
}

bool IsAbsolutePathname(std::string_view input, InitType type) {
  if (input.empty()) return false;
  if (input[0] == '/') return true;
  if (type == InitType::kUrl || input.size() < 2) return false;
  return (input[0] == '\\' || input[0] == '{') && input[1] == '/';
}

std::string_view WithoutPrefix(std::string_view text, char prefix) {
  if (!text.empty() && text[0] == prefix) text.remove_prefix(1);
  return text;
}

// Fills in the components: from the base URL those that the init leaves out
// and that are less specific than anything it gives, then the given ones,
// canonicalized when they describe a URL.
Result<UrlPatternInit> ProcessInit(const UrlPatternInit& init, InitType type) {
  UrlPatternInit result;
  if (type == InitType::kUrl) {
    for (auto field : kInitFields) result.*field = std::string();
  }
  const bool pattern = type == InitType::kPattern;
  std::optional<Url> base;
  if (init.base_url) {
    Result<Url> parsed = Url::Parse(*init.base_url);
    if (!parsed.ok()) return Fail("invalid base URL '" + *init.base_url + "'");
    base = std::move(parsed.value());
    auto from_base = [pattern](std::string_view text) {
      return pattern ? url_pattern_internal::EscapePatternString(text) : std::string(text);
    };
    if (!init.protocol) result.protocol = from_base(base->scheme());
    // Credentials come from the base only for URLs, never for patterns.
    if (!pattern && !Has(init, {kProtocol, kHostname, kPort, kUsername})) {
      result.username = from_base(base->username());
    }
    if (!pattern && !Has(init, {kProtocol, kHostname, kPort, kUsername, kPassword})) {
      result.password = from_base(base->password());
    }
    if (!Has(init, {kProtocol, kHostname})) result.hostname = from_base(base->host());
    if (!Has(init, {kProtocol, kHostname, kPort})) {
      result.port = base->port() ? std::to_string(*base->port()) : std::string();
    }
    if (!Has(init, {kProtocol, kHostname, kPort, kPathname})) {
      result.pathname = from_base(base->pathname());
    }
    if (!Has(init, {kProtocol, kHostname, kPort, kPathname, kSearch})) {
      result.search = from_base(WithoutPrefix(base->search(), '?'));
    }
    if (!Has(init, {kProtocol, kHostname, kPort, kPathname, kSearch, kHash})) {
      result.hash = from_base(WithoutPrefix(base->hash(), '#'));
    }
  }

  auto process = [pattern](std::string_view value, Result<std::string> (*canonicalize)(
                                                       std::string_view)) -> Result<std::string> {
    if (pattern) return std::string(value);
    return canonicalize(value);
  };
  if (init.protocol) {
    std::string_view value = *init.protocol;
    if (!value.empty() && value.back() == ':') value.remove_suffix(1);
    PAVO_ASSIGN_OR_RETURN(result.protocol, process(value, CanonicalizeProtocol));
  }
  if (init.username) {
    PAVO_ASSIGN_OR_RETURN(result.username, process(*init.username, CanonicalizeUsername));
  }
  if (init.password) {
    PAVO_ASSIGN_OR_RETURN(result.password, process(*init.password, CanonicalizePassword));
  }
  if (init.hostname) {
    PAVO_ASSIGN_OR_RETURN(result.hostname, process(*init.hostname, CanonicalizeHostname));
  }
  const std::string_view protocol = result.protocol ? std::string_view(*result.protocol) : "";
  if (init.port) {
    if (pattern) {
      result.port = *init.port;
    } else {
      PAVO_ASSIGN_OR_RETURN(result.port, CanonicalizePort(*init.port, protocol));
    }
  }
  if (init.pathname) {
    std::string pathname = *init.pathname;
    // A relative pathname is resolved against the base URL's path.
    if (base && !base->has_opaque_path() && !IsAbsolutePathname(pathname, type)) {
      const std::string base_path =
          pattern ? url_pattern_internal::EscapePatternString(base->pathname())
                  : std::string(base->pathname());
      const size_t slash = base_path.rfind('/');
      if (slash != std::string::npos) pathname = base_path.substr(0, slash + 1) + pathname;
    }
    if (!pattern) {
      PAVO_ASSIGN_OR_RETURN(pathname, (IsSpecialScheme(protocol) || protocol.empty())
                                          ? CanonicalizePathname(pathname)
                                          : CanonicalizeOpaquePathname(pathname));
    }
    result.pathname = std::move(pathname);
  }
  if (init.search) {
    PAVO_ASSIGN_OR_RETURN(result.search,
                          process(WithoutPrefix(*init.search, '?'), CanonicalizeSearch));
  }
  if (init.hash) {
    PAVO_ASSIGN_OR_RETURN(result.hash, process(WithoutPrefix(*init.hash, '#'), CanonicalizeHash));
  }
  return result;
}

bool IsIpv6HostnamePattern(std::string_view input) {
  if (input.size() < 2) return false;
  return input[0] == '[' || ((input[0] == '{' || input[0] == '\\') && input[1] == '[');
}

// Patterns and URLs may arrive as arbitrary bytes; the standard works on
// scalar-value strings, which is what UTF-8 repair gives.
UrlPatternInit RepairedInit(const UrlPatternInit& init) {
  UrlPatternInit repaired = init;
  for (auto field : kInitFields) {
    if (repaired.*field) repaired.*field = ReplaceInvalidUtf8(*(repaired.*field));
  }
  if (repaired.base_url) repaired.base_url = ReplaceInvalidUtf8(*repaired.base_url);
  return repaired;
}

Result<std::shared_ptr<const CompiledUrlPattern>> CompileInit(const UrlPatternInit& init,
                                                              const UrlPatternOptions& options) {
  PAVO_ASSIGN_OR_RETURN(UrlPatternInit values, ProcessInit(init, InitType::kPattern));
  for (auto field : kInitFields) {
    if (!(values.*field)) values.*field = "*";
  }
  if (const std::optional<uint16_t> default_port = DefaultPort(*values.protocol);
      default_port && *values.port == std::to_string(*default_port)) {
    values.port = "";
  }

  struct Step {
    ComponentIndex index;
    EncodingCallback encode;
    PatternOptions options;
  };
  auto compiled = std::make_shared<CompiledUrlPattern>();
  auto compile = [&](const Step& step) -> Result<void> {
    return UrlPatternComponent::Compile(*(values.*kInitFields[step.index]), step.encode,
                                        step.options)
        .transform([&](UrlPatternComponent component) {
          compiled->components.push_back(std::move(component));
        });
  };
  const bool ipv6 = IsIpv6HostnamePattern(*values.hostname);
  for (const Step& step : {
           Step{kProtocol, CanonicalizeProtocol, DefaultPatternOptions()},
           Step{kUsername, CanonicalizeUsername, DefaultPatternOptions()},
           Step{kPassword, CanonicalizePassword, DefaultPatternOptions()},
           Step{kHostname, ipv6 ? CanonicalizeIpv6Hostname : CanonicalizeHostname,
                HostnamePatternOptions()},
           Step{kPort, CanonicalizePortPattern, DefaultPatternOptions()},
       }) {
    PAVO_RETURN_IF_ERROR(compile(step));
  }
  // The protocol decides whether the pathname is hierarchical ("/a/b") or
  // opaque ("text/plain,hi").
  const bool special = MatchesSpecialScheme(compiled->components[kProtocol]);
  PatternOptions path_options = special ? PathnamePatternOptions() : DefaultPatternOptions();
  path_options.ignore_case = options.ignore_case;
  PatternOptions other_options = DefaultPatternOptions();
  other_options.ignore_case = options.ignore_case;
  for (const Step& step : {
           Step{kPathname, special ? CanonicalizePathname : CanonicalizeOpaquePathname,
                path_options},
           Step{kSearch, CanonicalizeSearch, other_options},
           Step{kHash, CanonicalizeHash, other_options},
       }) {
    PAVO_RETURN_IF_ERROR(compile(step));
  }
  return std::shared_ptr<const CompiledUrlPattern>(std::move(compiled));
}

std::optional<ComponentValues> ValuesOfUrl(std::string_view input,
                                           std::optional<std::string_view> base_input) {
  std::optional<Url> base;
  if (base_input) {
    Result<Url> parsed = Url::Parse(ReplaceInvalidUtf8(*base_input));
    if (!parsed.ok()) return std::nullopt;
    base = std::move(parsed.value());
  }
  Result<Url> url = Url::Parse(ReplaceInvalidUtf8(input), base ? &*base : nullptr);
  if (!url.ok()) return std::nullopt;
  return ComponentValues{
      std::string(url->scheme()),
      std::string(url->username()),
      std::string(url->password()),
      std::string(url->host()),
      url->port() ? std::to_string(*url->port()) : std::string(),
      std::string(url->pathname()),
      std::string(WithoutPrefix(url->search(), '?')),
      std::string(WithoutPrefix(url->hash(), '#')),
  };
}

std::optional<ComponentValues> ValuesOfInit(const UrlPatternInit& input) {
  Result<UrlPatternInit> processed = ProcessInit(RepairedInit(input), InitType::kUrl);
  if (!processed.ok()) return std::nullopt;
  ComponentValues values;
  for (size_t i = 0; i < kComponentCount; ++i) values[i] = *(processed.value().*kInitFields[i]);
  return values;
}

bool MatchesAll(const CompiledUrlPattern& pattern, const ComponentValues& values) {
  for (size_t i = 0; i < kComponentCount; ++i) {
    if (!pattern.components[i].Matches(values[i])) return false;
  }
  return true;
}

std::optional<UrlPatternResult> MatchAll(const CompiledUrlPattern& pattern,
                                         ComponentValues values) {
  UrlPatternResult result;
  for (size_t i = 0; i < kComponentCount; ++i) {
    std::optional<UrlPatternGroups> groups = pattern.components[i].Match(values[i]);
    if (!groups) return std::nullopt;
    UrlPatternComponentResult& component = result.*kResultFields[i];
    component.input = std::move(values[i]);
    component.groups = std::move(*groups);
  }
  return result;
}

}  // namespace
}  // namespace url_pattern_internal

using url_pattern_internal::CompiledUrlPattern;

Result<UrlPattern> UrlPattern::Compile(std::string_view pattern,
                                       std::optional<std::string_view> base_url,
                                       const UrlPatternOptions& options) {
  PAVO_ASSIGN_OR_RETURN(UrlPatternInit init,
                        url_pattern_internal::ParseConstructorString(ReplaceInvalidUtf8(pattern)));
  if (!base_url && !init.protocol) {
    return Fail("the relative URL pattern '" + std::string(pattern) + "' needs a base URL");
  }
  if (base_url) init.base_url = std::string(*base_url);
  return Compile(init, options);
}

Result<UrlPattern> UrlPattern::Compile(const UrlPatternInit& init,
                                       const UrlPatternOptions& options) {
  return url_pattern_internal::CompileInit(url_pattern_internal::RepairedInit(init), options)
      .transform([](std::shared_ptr<const CompiledUrlPattern> compiled) {
        return UrlPattern(std::move(compiled));
      });
}

bool UrlPattern::Test(std::string_view url, std::optional<std::string_view> base_url) const {
  const auto values = url_pattern_internal::ValuesOfUrl(url, base_url);
  return values && url_pattern_internal::MatchesAll(*compiled_, *values);
}

bool UrlPattern::Test(const UrlPatternInit& url) const {
  const auto values = url_pattern_internal::ValuesOfInit(url);
  return values && url_pattern_internal::MatchesAll(*compiled_, *values);
}

std::optional<UrlPatternResult> UrlPattern::Exec(std::string_view url,
                                                 std::optional<std::string_view> base_url) const {
  auto values = url_pattern_internal::ValuesOfUrl(url, base_url);
  if (!values) return std::nullopt;
  return url_pattern_internal::MatchAll(*compiled_, std::move(*values));
}

std::optional<UrlPatternResult> UrlPattern::Exec(const UrlPatternInit& url) const {
  auto values = url_pattern_internal::ValuesOfInit(url);
  if (!values) return std::nullopt;
  return url_pattern_internal::MatchAll(*compiled_, std::move(*values));
}

const std::string& UrlPattern::protocol() const {
  return compiled_->components[url_pattern_internal::kProtocol].pattern_string();
}
const std::string& UrlPattern::username() const {
  return compiled_->components[url_pattern_internal::kUsername].pattern_string();
}
const std::string& UrlPattern::password() const {
  return compiled_->components[url_pattern_internal::kPassword].pattern_string();
}
const std::string& UrlPattern::hostname() const {
  return compiled_->components[url_pattern_internal::kHostname].pattern_string();
}
const std::string& UrlPattern::port() const {
  return compiled_->components[url_pattern_internal::kPort].pattern_string();
}
const std::string& UrlPattern::pathname() const {
  return compiled_->components[url_pattern_internal::kPathname].pattern_string();
}
const std::string& UrlPattern::search() const {
  return compiled_->components[url_pattern_internal::kSearch].pattern_string();
}
const std::string& UrlPattern::hash() const {
  return compiled_->components[url_pattern_internal::kHash].pattern_string();
}

bool UrlPattern::has_regexp_groups() const {
  for (const auto& component : compiled_->components) {
    if (component.has_regexp_groups()) return true;
  }
  return false;
}

UrlPatternMatcher MakeUrlPatternMatcher() {
  // Grants name few distinct patterns; the bound only keeps a stream of
  // distinct bad ones from growing the cache without end.
  constexpr size_t kMaxCachedPatterns = 256;
  struct Cache {
    std::mutex mutex;
    // nullopt: the pattern does not compile.
    std::unordered_map<std::string, std::optional<UrlPattern>> patterns;
  };
  auto cache = std::make_shared<Cache>();
  return [cache](std::string_view pattern_text, std::string_view url) {
    std::optional<UrlPattern> pattern;
    bool cached = false;
    {
      std::lock_guard<std::mutex> lock(cache->mutex);
      auto it = cache->patterns.find(std::string(pattern_text));
      if (it != cache->patterns.end()) {
        pattern = it->second;
        cached = true;
      }
    }
    if (!cached) {
      Result<UrlPattern> compiled = UrlPattern::Compile(pattern_text);
      std::lock_guard<std::mutex> lock(cache->mutex);
      if (cache->patterns.size() >= kMaxCachedPatterns) cache->patterns.clear();
      if (compiled.ok()) pattern = compiled.value();
      cache->patterns.emplace(std::string(pattern_text), pattern);
    }
    return pattern && pattern->Test(url);
  };
}

}  // namespace pavo
