#include "support/semver.h"

#include <gtest/gtest.h>

namespace pavo {
namespace {

TEST(SemanticVersion, ParsesValidVersions) {
  struct Case {
    const char* text;
    std::uint64_t major, minor, patch;
    std::vector<std::string> pre, build;
  };
  const Case cases[] = {
      {"0.1.0", 0, 1, 0, {}, {}},
      {"1.2.3-alpha.1", 1, 2, 3, {"alpha", "1"}, {}},
      {"1.0.0-0.3.7", 1, 0, 0, {"0", "3", "7"}, {}},
      {"1.0.0+20130313144700", 1, 0, 0, {}, {"20130313144700"}},
      {"1.0.0-beta+exp.sha.5114f85", 1, 0, 0, {"beta"}, {"exp", "sha", "5114f85"}},
      {"1.0.0+001", 1, 0, 0, {}, {"001"}},  // build identifiers may have leading zeros
      {"18446744073709551615.0.0", 18446744073709551615u, 0, 0, {}, {}},
      {"1.0.0-x-y-z.--", 1, 0, 0, {"x-y-z", "--"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto v = SemanticVersion::Parse(c.text);
    ASSERT_TRUE(v.ok()) << v.error();
    EXPECT_EQ(v->major, c.major);
    EXPECT_EQ(v->minor, c.minor);
    EXPECT_EQ(v->patch, c.patch);
    EXPECT_EQ(v->pre_release, c.pre);
    EXPECT_EQ(v->build, c.build);
    EXPECT_EQ(v->ToString(), c.text);
  }
}

TEST(SemanticVersion, RejectsInvalidVersions) {
  for (const char* text : {"", "1", "1.2", "1.2.3.4", "01.2.3", "1.02.3", "1.2.03", "v1.2.3",
                           "1.2.3-", "1.2.3+", "1.2.3-01", "1.2.3-a..b", "1.2.3-a_b", " 1.2.3",
                           "1.2.-3", "18446744073709551616.0.0", "1.2.3+a+b"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(SemanticVersion::Parse(text).ok());
  }
}

TEST(SemanticVersion, OrdersByPrecedence) {
  const char* ascending[] = {"1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta",
                             "1.0.0-beta",  "1.0.0-beta.2",  "1.0.0-beta.11",
                             "1.0.0-rc.1",  "1.0.0",         "1.0.1",
                             "1.1.0",       "2.0.0"};
  for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) {
    SCOPED_TRACE(ascending[i]);
    EXPECT_LT(SemanticVersion::Parse(ascending[i]).value(),
              SemanticVersion::Parse(ascending[i + 1]).value());
  }
  EXPECT_EQ(SemanticVersion::Parse("1.0.0+a").value(), SemanticVersion::Parse("1.0.0+b").value());
}

}  // namespace
}  // namespace pavo
