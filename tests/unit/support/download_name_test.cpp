/*
 * Pins down how a suggested file name is reduced to one usable name and how a counter is worked
 * into such a name. Tables of inputs and expected results go through SafeDownloadName and
 * NumberedDownloadName, and long generated names test the byte limit. The calls are independent
 * and share no state.
 */
#include "support/download_name.h"

#include <gtest/gtest.h>

#include <string>

namespace pavo {
namespace {

struct NameCase {
  const char* why;
  // Held as std::string so that a NUL inside a name survives; the control-character case passes
  // the length 9 for that reason.
  std::string suggested;
  std::string expected;
};

TEST(SafeDownloadName, KeepsOneHarmlessName) {
  const NameCase kCases[] = {
      {"plain", "report.pdf", "report.pdf"},
      {"spaces inside", "my report.pdf", "my report.pdf"},
      {"unicode", "résumé – 2026.txt", "résumé – 2026.txt"},
      {"a path", "../../.bashrc", "bashrc"},
      {"a path to a name", "/etc/passwd", "passwd"},
      {"backslashes", "..\\..\\evil.exe", "evil.exe"},
      {"hidden file", ".profile", "profile"},
      {"leading dots and spaces", " ..notes.txt", "notes.txt"},
      {"trailing dots and spaces", "notes.txt. . ", "notes.txt"},
      {"control characters", std::string("a\nb\0c.txt", 9), "a_b_c.txt"},
      {"bidirectional override", "invoice\u202Efdp.exe", "invoice_fdp.exe"},
      {"invalid UTF-8", "caf\xE9.txt", "caf\uFFFD.txt"},
      {"empty", "", "download"},
      {"only dots", "...", "download"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(SafeDownloadName(c.suggested), c.expected);
  }
}

TEST(SafeDownloadName, ShortensLongNamesKeepingTheExtension) {
  const std::string name = SafeDownloadName(std::string(500, 'a') + ".pdf");
  // 504 bytes go in; the stem is cut until it and the extension fill the limit exactly.
  EXPECT_EQ(name.size(), kMaxDownloadNameBytes);
  EXPECT_EQ(name.substr(name.size() - 4), ".pdf");
  // Never cut inside a character.
  std::string accents;
  for (int i = 0; i < 150; ++i) accents += "é";
  const std::string cut = SafeDownloadName(accents + ".txt");
  // Less than the limit is accepted: é takes two bytes in UTF-8, so the last whole one may leave a
  // byte over.
  EXPECT_LE(cut.size(), kMaxDownloadNameBytes);
  EXPECT_EQ(cut.substr(cut.size() - 4), ".txt");
  EXPECT_EQ((cut.size() - 4) % 2, 0u) << "a character was cut in two";
}

// Number 0 leaves the name alone. The last dot marks the extension, but a 26-letter ending counts
// as part of the stem.
TEST(NumberedDownloadName, PutsTheNumberBeforeTheExtension) {
  const struct {
    const char* name;
    unsigned number;
    const char* expected;
  } kCases[] = {
      {"report.pdf", 0, "report.pdf"},
      {"report.pdf", 1, "report (1).pdf"},
      {"report.pdf", 12, "report (12).pdf"},
      {"archive.tar.gz", 1, "archive.tar (1).gz"},
      {"README", 2, "README (2)"},
      {"name.averyveryverylongextension", 1, "name.averyveryverylongextension (1)"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(NumberedDownloadName(c.name, c.number), c.expected);
  }
}

}  // namespace
}  // namespace pavo
