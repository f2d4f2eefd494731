#include "support/script_template.h"

#include <gtest/gtest.h>

namespace pavo {
namespace {

struct ExpressionCase {
  nlohmann::json value;
  const char* expression;
};

TEST(ScriptTemplate, TemplateValuesBecomeJsonParseExpressions) {
  const ExpressionCase cases[] = {
      {"windows", R"(JSON.parse('"windows"'))"},
      {"\\", R"(JSON.parse('"\\\\"'))"},  // JSON "\\" with both escaped again
      {"it's", R"(JSON.parse('"it\'s"'))"},
      {";", R"(JSON.parse('";"'))"},
      {nlohmann::json{{"pattern", "brownfield"}}, R"(JSON.parse('{"pattern":"brownfield"}'))"},
      {"a\"b", R"(JSON.parse('"a\\"b"'))"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expression);
    EXPECT_EQ(JsonParseExpression(c.value), c.expression);
  }
}

TEST(ScriptTemplate, ReplacesEveryOccurrenceAndLeavesRawTextAlone) {
  std::string script = "a(__TEMPLATE_x__); b(__TEMPLATE_x__); c(__RAW_y__)";
  RenderTemplate(script, "__TEMPLATE_x__", "v");
  RenderRaw(script, "__RAW_y__", "'raw' \\ text");
  EXPECT_EQ(script, R"(a(JSON.parse('"v"')); b(JSON.parse('"v"')); c('raw' \ text))");
}

TEST(ScriptTemplate, ReplacementTextIsNotScannedAgain) {
  std::string script = "__RAW_a__";
  RenderRaw(script, "__RAW_a__", "__RAW_a____RAW_a__");
  EXPECT_EQ(script, "__RAW_a____RAW_a__");
}

}  // namespace
}  // namespace pavo
