// Where the test suites find files of the source tree (the icons, the
// permission definitions, the placeholder page and the conformance data) and
// of the build tree (the programs they run). The trees' folders are compiled
// into one generated source file only (source_tree.cpp.in), so that a build
// of another clone, whose folders differ, compiles nothing else anew and hits
// the compiler cache.
#pragma once

#include <string>
#include <string_view>

namespace pavo {

// `relative` is a path inside the source tree, such as "icons/32x32.png".
std::string SourceTreePath(std::string_view relative);

// `relative` is a path inside tests/data, such as "wpt/urltestdata.json".
std::string TestDataPath(std::string_view relative);

// `relative` is a path inside the build tree, such as "pavo-desktop".
std::string BuildTreePath(std::string_view relative);

}  // namespace pavo
