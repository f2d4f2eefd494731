/*
 * Checks how a content type is chosen for a served file. The extension table is tested alone
 * first, then the full decision, in which the type recognised from the body wins over the
 * extension and the extension is the fallback.
 */
#include "bridge/content_type.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace pavo {
namespace {

// Only a view: the text must outlive the span, which holds here because the bodies live in a
// static table.
std::span<const std::uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

struct ExtensionCase {
  const char* path;
  const char* type;
};

// The extension is whatever follows the last dot, even across a slash: "dir.css/page" gives
// "css/page", which is unknown and so becomes HTML.
const ExtensionCase kExtensions[] = {
    {"a.css", "text/css"},
    {"a.less", "text/css"},
    {"a.sass", "text/css"},
    {"a.styl", "text/css"},
    {"a.csv", "text/csv"},
    {"a.html", "text/html"},
    {"favicon.ico", "image/vnd.microsoft.icon"},
    {"app.js", "text/javascript"},
    {"app.mjs", "text/javascript"},
    {"a.json", "application/json"},
    {"a.jsonld", "application/ld+json"},
    {"a.mp4", "video/mp4"},
    {"a.bin", "application/octet-stream"},
    {"a.rtf", "application/rtf"},
    {"logo.svg", "image/svg+xml"},
    {"a.txt", "text/plain"},
    // Anything else, including no extension at all, is HTML.
    {"a.png", "text/html"},
    {"README", "text/html"},
    {"js", "text/javascript"},  // no ".": the whole path is the extension
    {"a.JS", "text/html"},      // extensions compare exactly
    {"a.tar.gz", "text/html"},
    {"dir.css/page", "text/html"},
    {"a.", "text/html"},
    {"", "text/html"},
};

TEST(ContentType, ExtensionTable) {
  for (const ExtensionCase& c : kExtensions) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(ContentTypeForExtension(c.path), c.type);
  }
}

struct DecisionCase {
  const char* name;
  const char* path;
  std::string body;
  const char* type;
};

// The .svg row has the same body as the first row but keeps its own type, because that extension
// is decided before the body is looked at.
const DecisionCase kDecisions[] = {
    {"sniffed HTML beats .js", "app.js", "<!doctype html><p>", "text/html"},
    {"sniffed PNG beats .css", "a.css", "\x89PNG\r\n\x1A\n....", "image/png"},
    {".svg skips sniffing", "logo.svg", "<!doctype html><p>", "image/svg+xml"},
    {"nothing sniffed: extension", "app.js", "console.log(1)", "text/javascript"},
    {"empty body: extension", "data.json", "", "application/json"},
    {"nothing sniffed, unknown extension", "page", "hello", "text/html"},
    {"leading whitespace before a tag", "a.txt", " \n\t<HTML>", "text/html"},
};

TEST(ContentType, SniffingThenExtension) {
  for (const DecisionCase& c : kDecisions) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DecideContentType(c.path, Bytes(c.body)), c.type);
  }
}

}  // namespace
}  // namespace pavo
