/*
 * Runs the path commands as a page would call them and checks the exact result or error text. The
 * main test sends a table of payloads to two families, one with Linux facts and folders and one
 * with Windows ones, so both sets of rules are tested on any host. The folders and the app
 * identifier are passed in, which keeps the results independent of the machine. A last test sends
 * raw bytes where named arguments are needed.
 */
#include "commands/path_family.h"

#include <gtest/gtest.h>

#include "family_call.h"

namespace pavo {
namespace {

using commands_test::Call;
using nlohmann::json;

// Left incomplete on purpose of the cases: Video has no entry, so directory 10 must give an error.
// Data and local data are the same folder here, so a Linux row cannot show which of them a
// directory is built from.
const KnownFolders kLinuxFolders = {
    {BaseDirectory::kAudio, "/home/u/Music"},
    {BaseDirectory::kCache, "/home/u/.cache"},
    {BaseDirectory::kConfig, "/home/u/.config"},
    {BaseDirectory::kData, "/home/u/.local/share"},
    {BaseDirectory::kLocalData, "/home/u/.local/share"},
    {BaseDirectory::kHome, "/home/u"},
    {BaseDirectory::kTemplate, "/home/u/Templates"},
};
// Config and local data differ, which settles what the Linux rows leave open: directory 13 is
// built from the first and directory 17 from the second. There is no temporary folder, so
// directory 12 fails.
const KnownFolders kWindowsFolders = {
    {BaseDirectory::kConfig, "C:\\Users\\u\\AppData\\Roaming"},
    {BaseDirectory::kLocalData, "C:\\Users\\u\\AppData\\Local"},
};

// One call and its full answer. The flag selects the family, and value holds the result or the
// error text depending on ok.
struct Case {
  bool windows;
  const char* command;
  json payload;
  bool ok;
  json value;
};

TEST(PathFamily, Commands) {
  const std::string bad_directory =
      "invalid args `directory` for command `resolve_directory`: invalid value: 24, expected an "
      "integer from 1 to 23";
  // Directories 13, 14 and 16 add the app identifier to a known folder, and 17 adds "logs" after
  // that. An extra path is joined and normalized: "db/../x.json" under directory 14 ends in
  // "app.pavo.desktop/x.json", while an absolute one such as "/etc" is refused. Number 24 is the
  // first past the range, and a name such as "Home" is an error of type. In the resolve rows the
  // first part is absolute, so the current folder plays no part.
  const Case kCases[] = {
      {false, "resolve_directory", {{"directory", 1}}, true, "/home/u/Music"},
      {false, "resolve_directory", {{"directory", 21}}, true, "/home/u"},
      {false, "resolve_directory", {{"directory", 23}}, true, "/home/u/Templates"},
      {false, "resolve_directory", {{"directory", 13}}, true, "/home/u/.config/app.pavo.desktop"},
      {false,
       "resolve_directory",
       {{"directory", 14}},
       true,
       "/home/u/.local/share/app.pavo.desktop"},
      {false, "resolve_directory", {{"directory", 16}}, true, "/home/u/.cache/app.pavo.desktop"},
      {false,
       "resolve_directory",
       {{"directory", 17}},
       true,
       "/home/u/.local/share/app.pavo.desktop/logs"},
      {false,
       "resolve_directory",
       {{"directory", 14}, {"path", "db/../x.json"}},
       true,
       "/home/u/.local/share/app.pavo.desktop/x.json"},
      {false,
       "resolve_directory",
       {{"directory", 21}, {"path", "/etc"}},
       false,
       "invalid args `path` for command `resolve_directory`: expected a relative path"},
      {false,
       "resolve_directory",
       {{"directory", 10}},
       false,
       "the Video directory is not known on linux"},
      {false, "resolve_directory", {{"directory", 24}}, false, bad_directory},
      {false,
       "resolve_directory",
       {{"directory", "Home"}},
       false,
       "invalid args `directory` for command `resolve_directory`: invalid type: string, expected "
       "an integer from 1 to 23"},
      {true,
       "resolve_directory",
       {{"directory", 13}},
       true,
       "C:\\Users\\u\\AppData\\Roaming\\app.pavo.desktop"},
      {true,
       "resolve_directory",
       {{"directory", 17}},
       true,
       "C:\\Users\\u\\AppData\\Local\\app.pavo.desktop\\logs"},
      {true,
       "resolve_directory",
       {{"directory", 12}},
       false,
       "the Temp directory is not known on windows"},
      {false, "resolve", {{"paths", {"/a", "b", "../c"}}}, true, "/a/c"},
      {true, "resolve", {{"paths", {"D:/a", "b"}}}, true, "D:\\a\\b"},
      {false, "normalize", {{"path", "a//b/./"}}, true, "a/b/"},
      {true, "normalize", {{"path", "a//b/./"}}, true, "a\\b\\"},
      {false, "join", {{"paths", {"a", "b", "../c"}}}, true, "a/c"},
      {true, "join", {{"paths", {"C:", "a"}}}, true, "C:\\a"},
      {false,
       "join",
       {{"paths", {"a", 1}}},
       false,
       "invalid args `paths` for command `join`: invalid type: number, expected a string"},
      {false, "dirname", {{"path", "/a/b"}}, true, "/a"},
      {true, "dirname", {{"path", "C:\\a"}}, true, "C:\\"},
      {false, "extname", {{"path", "a/b.txt"}}, true, ".txt"},
      {false, "basename", {{"path", "a/b.txt"}, {"ext", ".txt"}}, true, "b"},
      {false, "basename", {{"path", "a/b.txt"}}, true, "b.txt"},
      {true, "basename", {{"path", "C:\\a\\b.txt"}}, true, "b.txt"},
      {false, "is_absolute", {{"path", "/a"}}, true, true},
      {true, "is_absolute", {{"path", "/a"}}, true, false},
      {true, "is_absolute", {{"path", "C:/a"}}, true, true},
      {false, "normalize", json::object(), false,
       "invalid args `path` for command `normalize`: command normalize missing required key path"},
  };
  // Both families live side by side in one process: the path rules follow the facts passed in, not
  // the system the test runs on.
  PathFamily linux(PlatformFacts::Linux(), kLinuxFolders, "app.pavo.desktop");
  PathFamily windows(PlatformFacts::Windows(), kWindowsFolders, "app.pavo.desktop");
  for (const auto& c : kCases) {
    // The payload is part of the trace because many rows share one command and differ only there.
    SCOPED_TRACE(std::string(c.windows ? "windows " : "linux ") + c.command + " " +
                 c.payload.dump());
    auto answer = Call(c.windows ? windows : linux, c.command, c.payload);
    EXPECT_EQ(answer.ok, c.ok);
    EXPECT_EQ(answer.value, c.value);
  }
}

// A raw body has no keys to look up, so the command must answer with an error that names the
// argument. The text differs from the one for a JSON object that lacks the key, as in the
// normalize row of the table above.
TEST(PathFamily, RawBytesAreAnArgumentError) {
  PathFamily family(PlatformFacts::Linux(), kLinuxFolders, "app.pavo.desktop");
  auto answer = Call(family, "dirname", std::vector<std::uint8_t>{'/', 'a'});
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.value,
            "invalid args `path` for command `dirname`: command dirname expected a value for key "
            "path but the invocation carried raw bytes");
}

}  // namespace
}  // namespace pavo
