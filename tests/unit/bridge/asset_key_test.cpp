#include "bridge/asset_key.h"

#include <gtest/gtest.h>

namespace pavo {
namespace {

struct KeyCase {
  const char* path;
  const char* key;
};

const KeyCase kRelativeAndRooted[] = {
    {"index.html", "/index.html"},
    {"a\\b.html", "/a/b.html"},
    {"a/b.html", "/a/b.html"},
    {"/index.html", "/index.html"},
    {"\\a\\b", "/a/b"},
    {"a/b/", "/a/b"},         // a trailing separator is no component
    {"a//b\\\\c", "/a/b/c"},  // nor is an empty one
    {"", "/"},
    {"/", "/"},
    {"\\", "/"},
    // "." and ".." are kept, not resolved: such keys match no stored asset.
    {"/a/./b", "/a/./b"},
    {".", "/."},
    {"../x", "/../x"},
    {"a/../b", "/a/../b"},
    {"a/b/..", "/a/b/.."},
    {"caf\xC3\xA9.html", "/caf\xC3\xA9.html"},
};

TEST(AssetKey, RelativeAndRootedPaths) {
  for (const KeyCase& c : kRelativeAndRooted) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(AssetKeyFromPath(c.path), c.key);
  }
}

// Windows prefixes are copied as written, separators and all. A prefix other
// than a bare drive stands for a root, written as "/" unless it is verbatim.
const KeyCase kPrefixes[] = {
    {"C:\\x", "C:/x"},
    {"c:/x\\y", "c:/x/y"},
    // A drive-relative path has no root, so it is taken under one as written.
    {"C:foo", "/C:foo"},
    {"C:", "/C:"},
    {"1:x", "/1:x"},  // not a drive letter
    {"\\\\server\\share\\x", "\\\\server\\share/x"},
    {"\\\\server\\share", "\\\\server\\share"},
    {"//server/share/x", "//server/share/x"},  // "/" counts as "\" in a share prefix
    {"\\/server/share\\x", "\\/server/share/x"},
    {"\\\\server", "/server"},         // no share: just separators
    {"\\\\server\\\\x", "/server/x"},  // empty share: likewise
    {"\\\\.\\COM1\\x", "\\\\.\\COM1/x"},
    {"//./pipe/x", "//./pipe/x"},
    // Verbatim paths: only a literal "\\?\" opens one, only "\" separates
    // inside, and nothing is collapsed.
    {"\\\\?\\C:\\x", "\\\\?\\C:/x"},
    {"\\\\?\\C:", "\\\\?\\C:"},
    {"\\\\?\\C:\\a//b", "\\\\?\\C:/a//b"},
    {"\\\\?\\C:x", "\\\\?\\C:x"},  // not an exact drive: a plain verbatim prefix
    {"\\\\?\\UNC\\server\\share\\x", "\\\\?\\UNC\\server\\share/x"},
    {"\\\\?\\pipe\\x", "\\\\?\\pipe/x"},
    {"//?/C:/x", "//?/C:/x"},  // with slashes it is a share named "C:" on server "?"
};

TEST(AssetKey, WindowsPrefixes) {
  for (const KeyCase& c : kPrefixes) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(AssetKeyFromPath(c.path), c.key);
  }
}

}  // namespace
}  // namespace pavo
