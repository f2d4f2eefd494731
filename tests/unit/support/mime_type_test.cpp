/*
 * Checks that MimeType parses a MIME type string into lower-case type, subtype and parameters, and
 * writes it back in a normal form. One table of inputs serves two tests: the first compares the
 * serialized text with the expected one, the second parses that text again and expects the same
 * value. Further tests look at the single parts, at the decoding of quoted values and at equality.
 * Input whose type or subtype is malformed gives no value, while a malformed parameter is merely
 * dropped.
 */
#include "support/mime/mime_type.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace pavo {
namespace {

using namespace std::string_view_literals;

struct ParseCase {
  std::string_view name;
  // A view with an explicit length, so that the NUL cases reach the parser whole when written with
  // the sv suffix.
  std::string_view input;
  std::optional<std::string_view> serialized;  // nothing: parsing fails
};

// A value that is no token is kept if a quoted string can hold it, and is quoted on output:
// charset=() comes back as "()" and, being first, shuts out the later charset=GBK. An empty value
// is dropped when bare but kept when quoted. A space before the equals sign becomes part of the
// name and makes it invalid, while one after it becomes part of the value. Raw literals whose text
// contains a parenthesis followed by a quote need a delimiter such as m, or they would end early.
const ParseCase kParseCases[] = {
    // Case folding: type, subtype and names fold, values keep their case.
    {"basic", "text/html;charset=gbk", "text/html;charset=gbk"},
    {"upper case", "TEXT/HTML;CHARSET=GBK", "text/html;charset=GBK"},
    {"mixed case essence", "Application/JSON", "application/json"},
    // Whitespace
    {"outer whitespace", "\n\r\t x/x ;x=x\n\r\t ", "x/x;x=x"},
    {"whitespace around parameters", "x/x;\n\r\t x=x\n\r\t ;x=y", "x/x;x=x"},
    {"space before semicolon", "text/html ;charset=gbk", "text/html;charset=gbk"},
    {"space after semicolon", "text/html; charset=gbk", "text/html;charset=gbk"},
    {"space before equals", "text/html;charset =gbk", "text/html"},
    {"space after equals", "text/html;charset= gbk", R"(text/html;charset=" gbk")"},
    {"space then quote", R"(text/html;charset= "gbk")", R"(text/html;charset=" \"gbk\"")"},
    {"vertical tab is not whitespace", "text/html;charset=\vgbk", "text/html"},
    {"form feed is not whitespace", "text/html;\fcharset=gbk", "text/html"},
    {"space inside type", "text /html", std::nullopt},
    {"space inside subtype", "text/ html", std::nullopt},
    // Parameters
    {"duplicate keeps first", "text/html;charset=gbk;charset=windows-1255",
     "text/html;charset=gbk"},
    {"duplicate after case folding", "text/html;Charset=a;CHARSET=b", "text/html;charset=a"},
    {"invalid first keeps slot free", "text/html;charset=();charset=GBK",
     R"m(text/html;charset="()")m"},
    {"name without value", "text/html;test;charset=gbk", "text/html;charset=gbk"},
    {"empty value", "text/html;test=;charset=gbk", "text/html;charset=gbk"},
    {"empty parameters", "text/html ; ; charset=gbk", "text/html;charset=gbk"},
    {"many semicolons", "text/html;;;;charset=gbk", "text/html;charset=gbk"},
    {"stray quote name", "text/html;\";charset=gbk", "text/html;charset=gbk"},
    {"invalid names dropped", "text/html;a]=bar;b[=bar;c=bar", "text/html;c=bar"},
    {"order kept", "a/b;z=1;y=2;x=3", "a/b;z=1;y=2;x=3"},
    {"trailing semicolon", "a/b;", "a/b"},
    {"trailing equals", "a/b;x=", "a/b"},
    {"single quotes are token text", "text/html;charset='gbk'", "text/html;charset='gbk'"},
    {"value needing quotes", "text/html;charset={gbk}", R"(text/html;charset="{gbk}")"},
    {"legacy comment", "text/html;x=(;charset=gbk", R"(text/html;x="(";charset=gbk)"},
    {"control byte in value",
     "x/x;x=a\x01"sv
     "b;y=z",
     "x/x;y=z"},
    {"DEL in value", "x/x;x=a\x7F;y=z", "x/x;y=z"},
    {"NUL in value", "x/x;x=\0;y=z"sv, "x/x;y=z"},
    {"latin-1 byte in value", "text/html;test=\xFFtest", "text/html;test=\"\xFFtest\""},
    // Quoted strings
    {"quoted token unquoted on output", R"(text/html;charset="gbk")", "text/html;charset=gbk"},
    {"unterminated quote", R"(text/html;charset="gbk)", "text/html;charset=gbk"},
    {"quote inside token", R"(text/html;charset=gbk")", R"(text/html;charset="gbk\"")"},
    {"quoted spaces", R"(text/html;charset=" gbk")", R"(text/html;charset=" gbk")"},
    {"escaped space", R"(text/html;charset="\ gbk")", R"(text/html;charset=" gbk")"},
    {"escaped letters", R"(text/html;charset="\g\b\k")", "text/html;charset=gbk"},
    {"text after closing quote", R"(text/html;charset="gbk"x)", "text/html;charset=gbk"},
    {"empty quoted value", R"(text/html;charset="";charset=GBK)", R"(text/html;charset="")"},
    {"unterminated swallows rest", R"(text/html;charset=";charset=GBK)",
     R"(text/html;charset=";charset=GBK")"},
    {"semicolon inside quotes", R"(text/html;valid=";";foo=bar)", R"(text/html;valid=";";foo=bar)"},
    {"quoted semicolon with bad name", R"(text/html;in]valid=";asd=foo";foo=bar)",
     "text/html;foo=bar"},
    {"lone trailing backslash", R"(x/x;x="\)", R"(x/x;x="\\")"},
    {"escaped quote and backslash", R"(x/x;x="a\"b\\c")", R"(x/x;x="a\"b\\c")"},
    // Token code points
    {"every token code point",
     "!#$%&'*+-.^_`|~0123456789AZaz/!#$%&'*+-.^_`|~0123456789AZaz;"
     "!#$%&'*+-.^_`|~0123456789AZaz=!#$%&'*+-.^_`|~0123456789AZaz",
     "!#$%&'*+-.^_`|~0123456789azaz/!#$%&'*+-.^_`|~0123456789azaz;"
     "!#$%&'*+-.^_`|~0123456789azaz=!#$%&'*+-.^_`|~0123456789AZaz"},
    {"every quoted-string code point",
     "x/x;x=\"\t !\\\"#$%&'()*+,-./09:;<=>?@AZ[\\\\]^_`az{|}~\x80\xFF\"",
     "x/x;x=\"\t !\\\"#$%&'()*+,-./09:;<=>?@AZ[\\\\]^_`az{|}~\x80\xFF\""},
    // Failures
    {"empty", "", std::nullopt},
    {"only whitespace", "\t", std::nullopt},
    {"only slash", "/", std::nullopt},
    {"no slash", "bogus", std::nullopt},
    {"empty subtype", "bogus/", std::nullopt},
    {"whitespace subtype", "bogus/ ", std::nullopt},
    {"empty subtype before parameters", "bogus/;x=y", std::nullopt},
    {"empty type", "/html", std::nullopt},
    {"second slash", "bogus/bogus/;", std::nullopt},
    {"angle brackets", "</>", std::nullopt},
    {"parentheses", "(/)", std::nullopt},
    {"braces", "{/}", std::nullopt},
    {"latin-1 type", "\xFF/\xFF", std::nullopt},
    {"comment in subtype", "text/html(;doesnot=matter", std::nullopt},
    {"quoted whole type", "\"text/html\"", std::nullopt},
    {"NUL in type", "te\0xt/html"sv, std::nullopt},
};

TEST(MimeTypeParse, SerializesAsTheStandardSays) {
  for (const auto& c : kParseCases) {
    SCOPED_TRACE(c.name);
    const auto mime = MimeType::Parse(c.input);
    // Has to end the test on a mismatch: the block below reads c.serialized whenever parsing
    // succeeded, which is valid only if a result was expected.
    ASSERT_EQ(mime.has_value(), c.serialized.has_value());
    if (mime) {
      EXPECT_EQ(mime->Serialize(), *c.serialized);
    }
  }
}

// The input mixes outer spaces, upper case and a quoted value. Type, subtype and parameter names
// come out in lower case, UTF-8 keeps its case without the quotes, and the parameters stay in
// input order.
TEST(MimeTypeParse, ExposesParts) {
  const auto mime = MimeType::Parse(R"( Text/Plain ; Charset="UTF-8" ; format=flowed)");
  ASSERT_TRUE(mime);
  EXPECT_EQ(mime->type(), "text");
  EXPECT_EQ(mime->subtype(), "plain");
  EXPECT_EQ(mime->essence(), "text/plain");
  const std::vector<MimeType::Parameter> expected = {{"charset", "UTF-8"}, {"format", "flowed"}};
  EXPECT_EQ(mime->parameters(), expected);
  EXPECT_EQ(mime->FindParameter("charset"), "UTF-8");
  EXPECT_EQ(mime->FindParameter("Charset"), std::nullopt);  // names are stored lower case
  EXPECT_EQ(mime->FindParameter("boundary"), std::nullopt);
}

// The stored value is the five characters a"b;c: the backslash is removed on parsing, and the
// semicolon inside the quotes does not end the parameter. Escapes come back only in Serialize.
TEST(MimeTypeParse, KeepsEscapedValueDecoded) {
  const auto mime = MimeType::Parse(R"(multipart/form-data; boundary="a\"b;c")");
  ASSERT_TRUE(mime);
  EXPECT_EQ(mime->FindParameter("boundary"), "a\"b;c");
}

struct EqualityCase {
  std::string_view a;
  std::string_view b;
  bool equal;
};

// Essence and parameter names match in any case, but values are case-sensitive, so utf-8 and UTF-8
// differ. The order of parameters does not matter. The pair x=1;y=2 and x=1;z=2 has equal counts,
// so comparing sizes alone would not tell them apart.
const EqualityCase kEqualityCases[] = {
    {"application/json", "application/json", true},
    {"application/json", "APPLICATION/JSON ", true},
    {"application/json", "application/json;", true},
    {"application/json", "application/json; charset=utf-8", false},
    {"application/json; charset=utf-8", "application/json; charset=utf-8", true},
    {"application/json; charset=utf-8", "application/json;CHARSET=\"utf-8\"", true},
    {"application/json; charset=utf-8", "application/json; charset=UTF-8", false},
    {"a/b;x=1;y=2", "a/b;y=2;x=1", true},
    {"a/b;x=1;y=2", "a/b;x=1;z=2", false},
    {"a/b;x=1", "a/b;x=1;y=2", false},
    {"application/json", "application/octet-stream", false},
    {"text/json", "application/json", false},
};

TEST(MimeTypeEquality, ComparesEssenceAndParameters) {
  for (const auto& c : kEqualityCases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + std::string(c.b));
    const auto a = MimeType::Parse(c.a);
    const auto b = MimeType::Parse(c.b);
    // Both must hold a value before they are dereferenced below.
    ASSERT_TRUE(a && b);
    EXPECT_EQ(*a == *b, c.equal);
    // The reverse direction matters for x=1 against x=1;y=2: a comparison that walks only the left
    // side's parameters would find them equal one way and different the other.
    EXPECT_EQ(*b == *a, c.equal);
  }
}

TEST(MimeTypeSerialize, RoundTripsEveryParsedCase) {
  for (const auto& c : kParseCases) {
    const auto mime = MimeType::Parse(c.input);
    // Inputs that are meant to fail have nothing to serialize; the parse test covers them.
    if (!mime) continue;
    SCOPED_TRACE(c.name);
    // The first serialization may differ from the input, but from then on the text must be stable.
    // TEXT/HTML;CHARSET=GBK turns into text/html;charset=GBK, which parses and serializes to
    // itself.
    const auto again = MimeType::Parse(mime->Serialize());
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *mime);
    // Equality ignores parameter order, so this comparison of the strings is what catches a
    // reordering.
    EXPECT_EQ(again->Serialize(), mime->Serialize());
  }
}

}  // namespace
}  // namespace pavo
