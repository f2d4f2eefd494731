// The process's folders as the system names them.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/os/system.h"

namespace pavo::os {
namespace {

TEST(OsFolders, CurrentDirectoryIsTheProcesss) {
  auto cwd = CurrentDirectory();
  ASSERT_TRUE(cwd) << cwd.error();
  // Both sides are compared as path objects, so the returned string goes through the same type
  // that current_path yields.
  EXPECT_EQ(std::filesystem::path(*cwd), std::filesystem::current_path());
}

TEST(OsFolders, TemporaryDirectoryExistsAndEndsWithoutASeparator) {
  auto temp = TemporaryDirectory();
  ASSERT_TRUE(temp.has_value());
  EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(*temp)));
  // Both separator characters are checked on every platform, so callers can append their own.
  EXPECT_NE(temp->back(), '/');
  EXPECT_NE(temp->back(), '\\');
}

}  // namespace
}  // namespace pavo::os
