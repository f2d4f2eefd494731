#include "bridge/site_permissions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace pavo {
namespace {

class SitePermissionStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() /
              ("pavo-site-permissions-" +
               std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder_);
    path_ = (folder_ / "profile" / "site-permissions.json").string();
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  void Write(const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path_).parent_path());
    std::ofstream(path_, std::ios::binary) << text;
  }

  std::filesystem::path folder_;
  std::string path_;
};

TEST_F(SitePermissionStoreTest, AnswersSurviveReopening) {
  auto store = SitePermissionStore::Open(path_);
  EXPECT_EQ(store.Find("https://a.example", SitePermission::kCamera), std::nullopt);
  ASSERT_TRUE(store.Remember("https://a.example", SitePermission::kCamera, SiteAnswer::kAllow));
  ASSERT_TRUE(store.Remember("https://a.example", SitePermission::kMicrophone, SiteAnswer::kBlock));
  ASSERT_TRUE(
      store.Remember("https://b.example", SitePermission::kNotifications, SiteAnswer::kAllow));
  // A later answer replaces the earlier one.
  ASSERT_TRUE(store.Remember("https://a.example", SitePermission::kCamera, SiteAnswer::kBlock));

  const auto again = SitePermissionStore::Open(path_);
  EXPECT_EQ(again.Find("https://a.example", SitePermission::kCamera), SiteAnswer::kBlock);
  EXPECT_EQ(again.Find("https://a.example", SitePermission::kMicrophone), SiteAnswer::kBlock);
  EXPECT_EQ(again.Find("https://a.example", SitePermission::kNotifications), std::nullopt);
  EXPECT_EQ(again.Find("https://b.example", SitePermission::kNotifications), SiteAnswer::kAllow);
  EXPECT_EQ(again.Origins(SitePermission::kNotifications, SiteAnswer::kAllow),
            std::vector<std::string>{"https://b.example"});
  EXPECT_FALSE(std::filesystem::exists(path_ + ".new"));
}

TEST_F(SitePermissionStoreTest, DamagedOrForeignFilesReadAsEmpty) {
  const struct {
    const char* why;
    std::string text;
  } kCases[] = {
      {"not JSON", "{\"version\": 1, \"origins\": {"},
      {"another version",
       R"({"version": 2, "origins": {"https://a.example": {"camera": "allow"}}})"},
      {"origins not an object", R"({"version": 1, "origins": []})"},
      {"deeply nested", std::string(100000, '[') + std::string(100000, ']')},
      {"too large",
       R"({"version": 1, "origins": {"https://a.example": {"camera": "allow"}}, "x": ")" +
           std::string(kMaxSitePermissionFileBytes, 'x') + "\"}"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    Write(c.text);
    const auto store = SitePermissionStore::Open(path_);
    EXPECT_EQ(store.Find("https://a.example", SitePermission::kCamera), std::nullopt);
  }
}

TEST_F(SitePermissionStoreTest, KeepsOnlyKnownKindsAndAnswers) {
  Write(R"({"version": 1, "origins": {
      "https://a.example": {"camera": "allow", "microphone": "maybe", "clipboard": "allow",
                            "geolocation": 1},
      "https://b.example": "allow"}})");
  const auto store = SitePermissionStore::Open(path_);
  EXPECT_EQ(store.Find("https://a.example", SitePermission::kCamera), SiteAnswer::kAllow);
  EXPECT_EQ(store.Find("https://a.example", SitePermission::kMicrophone), std::nullopt);
  EXPECT_EQ(store.Find("https://a.example", SitePermission::kGeolocation), std::nullopt);
  EXPECT_EQ(store.Find("https://b.example", SitePermission::kCamera), std::nullopt);
}

TEST_F(SitePermissionStoreTest, BoundsWhatIsRemembered) {
  auto store = SitePermissionStore::Open("");  // in memory: nothing is written
  for (std::size_t i = 0; i < kMaxRememberedOrigins; ++i) {
    ASSERT_TRUE(store.Remember("https://" + std::to_string(i) + ".example", SitePermission::kCamera,
                               SiteAnswer::kBlock));
  }
  EXPECT_FALSE(
      store.Remember("https://one-more.example", SitePermission::kCamera, SiteAnswer::kAllow));
  // An origin already there still takes new answers.
  EXPECT_TRUE(store.Remember("https://0.example", SitePermission::kMicrophone, SiteAnswer::kAllow));
  EXPECT_FALSE(store.Remember("https://" + std::string(kMaxSiteOriginBytes, 'a'),
                              SitePermission::kCamera, SiteAnswer::kAllow));
  EXPECT_FALSE(std::filesystem::exists(path_));
}

TEST(SiteOriginOf, IsTheSerializedOriginOrNothing) {
  EXPECT_EQ(SiteOriginOf("https://a.example:8443/path?q#f"), "https://a.example:8443");
  EXPECT_EQ(SiteOriginOf("http://127.0.0.1:47613/"), "http://127.0.0.1:47613");
  EXPECT_EQ(SiteOriginOf("https://a.example:443/"), "https://a.example");
  EXPECT_EQ(SiteOriginOf("data:text/html,hi"), std::nullopt);
  EXPECT_EQ(SiteOriginOf("about:blank"), std::nullopt);
  EXPECT_EQ(SiteOriginOf("not a url"), std::nullopt);
}

}  // namespace
}  // namespace pavo
