/*
 * Checks the path functions directly, with no command or JSON around them. Each test walks a table
 * of inputs under POSIX or Windows rules, and the style is an argument, so both run on any host.
 * The functions work on strings and the current folder is passed to the one that needs it, so no
 * row depends on real files. Together the tables fix where the functions differ, such as join and
 * resolve on a part that starts with a separator.
 */
#include "commands/path_operations.h"

#include <gtest/gtest.h>

namespace pavo {
namespace {

constexpr PathStyle kPosix = PathStyle::kPosix;
constexpr PathStyle kWindows = PathStyle::kWindows;

struct OneArgumentCase {
  PathStyle style;
  const char* path;
  const char* expected;
};

TEST(PathOperations, Normalize) {
  // A ".." removes the part before it and is kept once none is left: in "a/b/../../.." two of them
  // use up b and a, and the third remains. Under a root it is dropped, so "/../a" is "/a". A drive
  // without a separator is not a root, hence "C:a\..\.." gives "C:..". A trailing separator is
  // kept, though "./" becomes ".", and a bare server and share gain one. The drive letter keeps
  // its case.
  const OneArgumentCase kCases[] = {
      {kPosix, "", "."},
      {kPosix, "/", "/"},
      {kPosix, "//a//b/", "/a/b/"},
      {kPosix, "a/./b/../c", "a/c"},
      {kPosix, "../a/..", ".."},
      {kPosix, "a/b/../../..", ".."},
      {kPosix, "/../a", "/a"},
      {kPosix, "a/..", "."},
      {kPosix, "./", "."},
      {kPosix, "a\\b", "a\\b"},
      {kWindows, "C:/a/../b", "C:\\b"},
      {kWindows, "c:\\", "c:\\"},
      {kWindows, "C:", "C:."},
      {kWindows, "C:a\\..\\..", "C:.."},
      {kWindows, "C:\\..\\a", "C:\\a"},
      {kWindows, "\\\\server\\share\\a\\..\\", "\\\\server\\share\\"},
      {kWindows, "//server/share", "\\\\server\\share\\"},
      {kWindows, "\\a/b", "\\a\\b"},
      {kWindows, "a/b\\", "a\\b\\"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(NormalizePath(c.style, c.path), c.expected);
  }
}

TEST(PathOperations, Join) {
  struct Case {
    PathStyle style;
    std::vector<std::string> parts;
    const char* expected;
  };
  // Empty parts are skipped, and a later part with a leading separator does not start again from
  // the root: "a", "/b" and "../c" act as "a/b/../c" and give "a/c".
  const Case kCases[] = {
      {kPosix, {}, "."},
      {kPosix, {"", ""}, "."},
      {kPosix, {"a", "", "/b", "../c"}, "a/c"},
      {kPosix, {"/", "a", "b/"}, "/a/b/"},
      {kWindows, {"C:\\", "a", "b"}, "C:\\a\\b"},
      {kWindows, {"a/b", "..", "c"}, "a\\c"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(JoinPaths(c.style, c.parts), c.expected);
  }
}

TEST(PathOperations, Resolve) {
  struct Case {
    PathStyle style;
    std::vector<std::string> parts;
    // Stands in for the process's current folder and is used when the parts do not make an
    // absolute path by themselves.
    const char* cwd;
    const char* expected;
  };
  // The last absolute part wins: "/x", "y", "/z", "w" gives "/z/w". Four ".." from "/home/u" stop
  // at "/". Trailing separators go, except where they belong to a root. Drive letters are compared
  // without regard to case, so "c:rel" uses the folder of "C:\work" but keeps its own "c:".
  const Case kCases[] = {
      {kPosix, {"a", "../b"}, "/home/u", "/home/u/b"},
      {kPosix, {"/x", "y", "/z", "w"}, "/home/u", "/z/w"},
      {kPosix, {}, "/home/u", "/home/u"},
      {kPosix, {"/a/b/"}, "/home/u", "/a/b"},
      {kPosix, {"..", "..", "..", ".."}, "/home/u", "/"},
      {kWindows, {"a"}, "C:\\work", "C:\\work\\a"},
      {kWindows, {"D:\\x", "y"}, "C:\\work", "D:\\x\\y"},
      // Rooted on the current drive.
      {kWindows, {"\\top"}, "C:\\work", "C:\\top"},
      // Relative to another drive, whose folder is not known: its root.
      {kWindows, {"D:rel"}, "C:\\work", "D:\\rel"},
      {kWindows, {"c:rel"}, "C:\\work", "c:\\work\\rel"},
      // A part on another drive than one already found is skipped.
      {kWindows, {"D:\\x", "C:y"}, "C:\\work", "C:\\work\\y"},
      {kWindows, {"\\\\srv\\share\\a", ".."}, "C:\\work", "\\\\srv\\share\\"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(ResolvePath(c.style, c.parts, c.cwd), c.expected);
  }
}

TEST(PathOperations, Dirname) {
  // A trailing separator does not count as an empty last part, so "/a/b/" gives "/a", and a
  // doubled one before the last part is dropped whole. Roots are their own parent. "C:a" gives
  // "C:" without a separator, since adding one would turn it into the root of the drive.
  const OneArgumentCase kCases[] = {
      {kPosix, "/a/b/", "/a"},
      {kPosix, "/a", "/"},
      {kPosix, "/", "/"},
      {kPosix, "a", "."},
      {kPosix, "", "."},
      {kPosix, "a/b//c", "a/b"},
      {kWindows, "C:\\a\\b", "C:\\a"},
      {kWindows, "C:\\a", "C:\\"},
      {kWindows, "C:a", "C:"},
      {kWindows, "C:", "C:"},
      {kWindows, "\\\\srv\\share\\x", "\\\\srv\\share\\"},
      {kWindows, "a/b", "a"},
      {kWindows, "\\a", "\\"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(PathDirname(c.style, c.path), c.expected);
  }
}

TEST(PathOperations, Basename) {
  struct Case {
    PathStyle style;
    const char* path;
    const char* suffix;
    const char* expected;
  };
  // The suffix is removed only if something is left over: "b.txt" with suffix "b.txt" stays as it
  // is. A root has no last part and gives an empty string. A backslash is an ordinary character
  // under POSIX rules, so "a\b" is one name.
  const Case kCases[] = {
      {kPosix, "/a/b.txt", "", "b.txt"},    {kPosix, "/a/b.txt", ".txt", "b"},
      {kPosix, "/a/b.txt", ".md", "b.txt"}, {kPosix, "b.txt", "b.txt", "b.txt"},
      {kPosix, "/a/b/", "", "b"},           {kPosix, "/", "", ""},
      {kPosix, "a\\b", "", "a\\b"},         {kWindows, "C:\\a\\b.txt", "", "b.txt"},
      {kWindows, "C:b", "", "b"},           {kWindows, "C:\\", "", ""},
      {kWindows, "a/b", "", "b"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(PathBasename(c.style, c.path, c.suffix), c.expected);
  }
}

TEST(PathOperations, Extname) {
  // Only the last part of the path is searched, from its last dot, so "/x.y/z" has no extension. A
  // dot that starts the name does not count, as with ".bashrc", while a final dot is an extension
  // by itself.
  const OneArgumentCase kCases[] = {
      {kPosix, "a.txt", ".txt"},   {kPosix, "a.tar.gz", ".gz"}, {kPosix, ".bashrc", ""},
      {kPosix, "a.", "."},         {kPosix, "a", ""},           {kPosix, "..", ""},
      {kPosix, "/x.y/z", ""},      {kPosix, "/x/z.md/", ".md"}, {kWindows, "C:\\x.y\\z", ""},
      {kWindows, "C:z.md", ".md"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(PathExtname(c.style, c.path), c.expected);
  }
}

TEST(PathOperations, IsAbsolute) {
  struct Case {
    PathStyle style;
    const char* path;
    bool expected;
  };
  // Under Windows rules a path needs a drive followed by a separator, or a server and share. "\a"
  // still depends on the current drive and "C:a" on that drive's current folder, so neither is
  // absolute.
  const Case kCases[] = {
      {kPosix, "/a", true},      {kPosix, "a", false},
      {kPosix, "", false},       {kPosix, "C:\\a", false},
      {kWindows, "C:\\a", true}, {kWindows, "C:/a", true},
      {kWindows, "C:a", false},  {kWindows, "\\a", false},
      {kWindows, "/a", false},   {kWindows, "\\\\srv\\share", true},
      {kWindows, "a", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(IsAbsolutePath(c.style, c.path), c.expected);
  }
}

TEST(PathOperations, StyleFollowsThePlatformSeparator) {
  EXPECT_EQ(PathStyleOf(PlatformFacts::Windows()), kWindows);
  EXPECT_EQ(PathStyleOf(PlatformFacts::Linux()), kPosix);
}

}  // namespace
}  // namespace pavo
