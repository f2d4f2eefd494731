/*
 * Checks the table of embedded pages: which keys it holds, that lookups are exact, that each
 * lookup unpacks a fresh copy, and that damaged data never passes for the original page. Most
 * tests read the compiled table, while the damage and hash tests build small tables of their own
 * from altered bytes or made-up hashes.
 */
#include "context/asset_table.h"

#include <gtest/gtest.h>

#include <string>

#include "support/embedded_file.h"

namespace pavo {
namespace generated {
// Declared here to reach the stored, still packed bytes, which the damage test copies and alters.
std::span<const EmbeddedFile> DistAssets();
}  // namespace generated
namespace {

std::string AsText(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

TEST(AssetTable, HoldsOnlyThePlaceholderPage) {
  AssetTable table = AssetTable::Compiled();
  EXPECT_EQ(table.Keys(), std::vector<std::string_view>{"/index.html"});
}

TEST(AssetTable, GetMatchesExactKeysOnly) {
  AssetTable table = AssetTable::Compiled();
  EXPECT_TRUE(table.Get("/index.html").has_value());
  // Near misses of the one real key: no leading slash, other case, a trailing slash or space, a
  // doubled slash. None of them may be normalized into a match.
  for (const char* key : {"index.html", "/INDEX.HTML", "/index.html/", "/index.htm", "", "/",
                          "//index.html", "/index.html "}) {
    SCOPED_TRACE(key);
    EXPECT_FALSE(table.Get(key).has_value());
  }
}

TEST(AssetTable, EveryGetReturnsTheWholePageAnew) {
  AssetTable table = AssetTable::Compiled();
  auto first = table.Get("/index.html");
  auto second = table.Get("/index.html");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(*first, *second);
  // Equal content at different addresses shows that callers do not share a buffer.
  EXPECT_NE(first->data(), second->data());
}

TEST(AssetTable, PlaceholderPageCarriesItsBindingElements) {
  std::string page = AsText(AssetTable::Compiled().Get("/index.html").value());
  // Searching backwards from position 0 can only match at the very start, so this is a prefix
  // test.
  EXPECT_EQ(page.rfind("<!doctype html>", 0), 0u);
  for (const char* element :
       {"<html lang=\"en\">", "<meta charset=\"utf-8\"",
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"",
        "<title>pavo</title>", "margin: 0;", "height: 100%;", "background: #0b0b0c;",
        "color: #e7e7ea;", "font: 15px -apple-system, system-ui, sans-serif;", "display: flex;",
        "align-items: center;", "justify-content: center;", "<!--",
        "<p>Connecting to pavo\xE2\x80\xA6</p>"}) {
    SCOPED_TRACE(element);
    EXPECT_NE(page.find(element), std::string::npos);
  }
  // Self-contained: nothing is loaded and nothing runs.
  for (const char* absent : {"<script", "<link", "<img", "url(", "@import", "src="}) {
    SCOPED_TRACE(absent);
    EXPECT_EQ(page.find(absent), std::string::npos);
  }
}

TEST(AssetTable, CorruptOrTruncatedStreamsYieldNothing) {
  const EmbeddedFile& stored = generated::DistAssets().front();
  std::vector<std::uint8_t> corrupt(stored.bytes.begin(), stored.bytes.end());
  // Flips four bits of the middle byte and keeps the length.
  corrupt[corrupt.size() / 2] ^= 0x5A;
  std::vector<std::uint8_t> trailing(stored.bytes.begin(), stored.bytes.end());
  trailing.push_back(0);

  // Cuts to nothing, one byte, half, and all but the last byte, so even a nearly complete stream
  // must be refused.
  for (std::size_t cut :
       {std::size_t{0}, std::size_t{1}, stored.bytes.size() / 2, stored.bytes.size() - 1}) {
    SCOPED_TRACE(cut);
    EmbeddedFile truncated{"/index.html", stored.bytes.first(cut)};
    AssetTable table(std::span(&truncated, 1), {}, {});
    EXPECT_FALSE(table.Get("/index.html").has_value());
  }
  for (const auto* bytes : {&corrupt, &trailing}) {
    EmbeddedFile file{"/index.html", *bytes};
    AssetTable table(std::span(&file, 1), {}, {});
    auto page = table.Get("/index.html");
    // A flipped byte may still decode, but never into the original page.
    if (page) {
      EXPECT_NE(*page, AssetTable::Compiled().Get("/index.html").value());
    }
  }
}

TEST(AssetTable, HashesChainGlobalThenPageLists) {
  EXPECT_TRUE(AssetTable::Compiled().Hashes("/index.html").empty());
  EXPECT_TRUE(AssetTable::Compiled().Hashes("/other.html").empty());

  // One global hash and two for a single page: the result must be g, s, p, with the page's own
  // order kept and not sorted by kind. A page without a list still gets the global one.
  AssetTable table(
      {}, {{CspHash::Kind::kScript, "'sha256-g'"}},
      {{"/a.html",
        {{CspHash::Kind::kStyle, "'sha256-s'"}, {CspHash::Kind::kScript, "'sha256-p'"}}}});
  auto hashes = table.Hashes("/a.html");
  ASSERT_EQ(hashes.size(), 3u);
  EXPECT_EQ(hashes[0].source, "'sha256-g'");
  EXPECT_EQ(hashes[1].source, "'sha256-s'");
  EXPECT_EQ(hashes[2].source, "'sha256-p'");
  EXPECT_EQ(table.Hashes("/b.html").size(), 1u);
}

}  // namespace
}  // namespace pavo
