/*
 * Checks how configured response headers become a list of name and value pairs. HeaderValueText
 * flattens one value to text, and CustomHeaderEntries applies a fixed order and leaves out what is
 * not configured. Comparing whole lists checks names, values, order and count at once.
 */
#include "bridge/custom_headers.h"

#include <gtest/gtest.h>

namespace pavo {
namespace {

using Entries = std::vector<std::pair<std::string_view, std::string>>;

TEST(CustomHeaders, NoneConfiguredGivesNone) {
  EXPECT_TRUE(CustomHeaderEntries(CustomHeaders{}).empty());
}

// A plain string passes unchanged, a list is joined with ", ", and a map puts a space between key
// and value and "; " between entries. An empty list gives empty text, not an error.
TEST(CustomHeaders, ValueShapes) {
  EXPECT_EQ(HeaderValueText(std::string("same-origin")), "same-origin");
  EXPECT_EQ(HeaderValueText(std::vector<std::string>{"GET", "POST", "PUT"}), "GET, POST, PUT");
  EXPECT_EQ(HeaderValueText(std::vector<std::string>{}), "");
  EXPECT_EQ(HeaderValueText(
                std::map<std::string, std::string>{{"camera", "()"}, {"geolocation", "(self)"}}),
            "camera (); geolocation (self)");
}

TEST(CustomHeaders, AllThirteenInFixedOrder) {
  CustomHeaders headers;
  // Filled in reverse so that the order cannot come from assignment order.
  headers.shell_custom_header = std::string("x");
  headers.x_content_type_options = std::string("nosniff");
  headers.timing_allow_origin = std::vector<std::string>{"https://a.example", "https://b.example"};
  headers.service_worker_allowed = std::string("/");
  headers.permission_policy = std::map<std::string, std::string>{{"camera", "()"}};
  headers.cross_origin_resource_policy = std::string("same-site");
  headers.cross_origin_opener_policy = std::string("same-origin");
  headers.cross_origin_embedder_policy = std::string("require-corp");
  headers.access_control_max_age = std::string("600");
  headers.access_control_expose_headers = std::vector<std::string>{"X-A", "X-B"};
  headers.access_control_allow_methods = std::vector<std::string>{"GET"};
  headers.access_control_allow_headers = std::string("*");
  headers.access_control_allow_credentials = std::string("true");

  // The standard names come in alphabetical order, and Shell-Custom-Header stands last, outside
  // that order. An entry placed elsewhere in the builder fails this comparison even if its value
  // is right.
  const Entries expected = {
      {"Access-Control-Allow-Credentials", "true"},
      {"Access-Control-Allow-Headers", "*"},
      {"Access-Control-Allow-Methods", "GET"},
      {"Access-Control-Expose-Headers", "X-A, X-B"},
      {"Access-Control-Max-Age", "600"},
      {"Cross-Origin-Embedder-Policy", "require-corp"},
      {"Cross-Origin-Opener-Policy", "same-origin"},
      {"Cross-Origin-Resource-Policy", "same-site"},
      {"Permission-Policy", "camera ()"},
      {"Service-Worker-Allowed", "/"},
      {"Timing-Allow-Origin", "https://a.example, https://b.example"},
      {"X-Content-Type-Options", "nosniff"},
      {"Shell-Custom-Header", "x"},
  };
  EXPECT_EQ(CustomHeaderEntries(headers), expected);
}

// An unset header is missing from the list altogether, not present with an empty value. The two
// are again assigned in the reverse of the expected order.
TEST(CustomHeaders, OnlyConfiguredOnesAppear) {
  CustomHeaders headers;
  headers.x_content_type_options = std::string("nosniff");
  headers.access_control_max_age = std::string("5");
  const Entries expected = {{"Access-Control-Max-Age", "5"}, {"X-Content-Type-Options", "nosniff"}};
  EXPECT_EQ(CustomHeaderEntries(headers), expected);
}

}  // namespace
}  // namespace pavo
