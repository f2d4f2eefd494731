// Hosts a page can make the program parse (a document's URL, a navigation)
// may be megabytes long; parsing must stay cheap whatever they hold.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "support/url/url.h"

namespace pavo {
namespace {

std::string Repeated(std::string_view text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

TEST(UrlBounds, RefusesPunycodeLabelsNoHostCouldHave) {
  struct Case {
    const char* name;
    std::string url;
    bool ok;
  };
  const Case cases[] = {
      {"an ordinary label", "https://xn--caf-dma.example/", true},
      // Decoding this one inserts each code point at the front of 100,000 others.
      {"a label of 200,000 characters",
       "https://xn--" + std::string(100000, 'b') + "-9ca" + std::string(100000, 'a') + "/", false},
      {"a label of 257 characters", "https://xn--9ca" + std::string(254, 'a') + "/", false},
      // Refused when encoding too, so that every host written parses again.
      {"a Unicode label of 40 code points", "https://" + Repeated("\u00e9", 40) + "/", true},
      {"a Unicode label of 300 code points", "https://" + Repeated("\u00e9", 300) + "/", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Url::Parse(c.url).ok(), c.ok);
  }
}

}  // namespace
}  // namespace pavo
