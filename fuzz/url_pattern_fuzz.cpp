// Compiles arbitrary bytes as a URL pattern (alone, against a base URL and
// as a pathname pattern) and matches arbitrary bytes against it. Input: the
// pattern, a NUL, then the URL.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "support/url_pattern/url_pattern.h"

namespace {

void MatchAll(const pavo::UrlPattern& pattern, std::string_view url) {
  (void)pattern.Test(url);
  (void)pattern.Exec(url, "https://pavo.example/base/");
  pavo::UrlPatternInit init;
  init.pathname = std::string(url);
  init.hostname = std::string(url);
  (void)pattern.Exec(init);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find('\0');
  const std::string_view pattern_text = input.substr(0, split);
  const std::string_view url =
      split == std::string_view::npos ? std::string_view() : input.substr(split + 1);

  if (auto pattern = pavo::UrlPattern::Compile(pattern_text); pattern.ok()) {
    MatchAll(*pattern, url);
  }
  if (auto pattern = pavo::UrlPattern::Compile(pattern_text, "https://pavo.example/app/");
      pattern.ok()) {
    MatchAll(*pattern, url);
  }
  pavo::UrlPatternInit init;
  init.pathname = std::string(pattern_text);
  pavo::UrlPatternOptions options;
  options.ignore_case = true;
  if (auto pattern = pavo::UrlPattern::Compile(init, options); pattern.ok()) {
    MatchAll(*pattern, url);
  }
  return 0;
}
