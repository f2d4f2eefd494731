/*
 * Exercises the image commands together with the command that closes resources, both working on
 * one resource table. The commands new, from_bytes and from_path store an image and answer with
 * its id; size and rgba look it up by that id and the calling web view, and close removes it. Most
 * tests run without a task runner so that the answer is there when the call returns. The last one
 * gives the family a runner and waits for the answer instead.
 */
#include "commands/image_family.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "commands/resources_family.h"
#include "commands/rgba_image.h"
#include "family_call.h"
#include "source_tree.h"

namespace pavo {
namespace {

using commands_test::Call;
using nlohmann::json;

const std::string kIconPath = SourceTreePath("icons/32x32.png");

// A file that cannot be opened gives an empty vector and no error, so a caller has to check for
// that. Binary mode keeps the PNG bytes from being translated on platforms that distinguish text
// files.
std::vector<std::uint8_t> IconBytes() {
  std::ifstream in(kIconPath, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Holds two families and two web views around one table, so that an id made by one family can be
// closed by the other and tried from the wrong web view.
class ImageFamilyTest : public ::testing::Test {
 protected:
  commands_test::Answer Image(const std::string& command, InvokeBody payload,
                              const std::shared_ptr<WebviewHandle>& webview = nullptr) {
    // Leaving the web view out means the one labelled "main".
    return Call(images_, command, std::move(payload), webview ? webview : main_);
  }
  commands_test::Answer Close(json rid, const std::shared_ptr<WebviewHandle>& webview = nullptr) {
    return Call(resources_family_, "close", json{{"rid", rid}}, webview ? webview : main_);
  }

  // Must stay above the two families: members are initialized in the order they are declared, and
  // both families are built from this pointer.
  std::shared_ptr<ResourceTable> table_ = std::make_shared<ResourceTable>();
  std::shared_ptr<WebviewHandle> main_ = std::make_shared<bridge_test::RecordingWebview>("main");
  std::shared_ptr<WebviewHandle> other_ =
      std::make_shared<bridge_test::RecordingWebview>("other", "other");
  // The null pointer is the task runner. Without one, decoding is finished before Accept returns,
  // which Call relies on because it does not wait.
  ImageFamily images_{PlatformFacts::Linux(), table_, nullptr};
  ResourcesFamily resources_family_{PlatformFacts::Linux(), table_};
};

TEST_F(ImageFamilyTest, MadeFromPixelsReadBackAndClosed) {
  // Two pixels of four bytes each, which fits the 2 by 1 size given below.
  const std::vector<std::uint8_t> pixels = {1, 2, 3, 4, 5, 6, 7, 8};
  auto made = Image("new", json{{"rgba", pixels}, {"width", 2}, {"height", 1}});
  ASSERT_TRUE(made.ok) << made.value;
  const json rid = made.value;

  EXPECT_EQ(Image("size", json{{"rid", rid}}).value, (json{{"width", 2}, {"height", 1}}));
  auto rgba = Image("rgba", json{{"rid", rid}});
  EXPECT_TRUE(rgba.ok);
  // Pixels come back as a raw body, so they are in bytes and value stays null.
  EXPECT_EQ(rgba.bytes, pixels);

  // Another web view neither sees nor closes it.
  EXPECT_EQ(Image("size", json{{"rid", rid}}, other_).value,
            "image resource " + rid.dump() + " not found");
  // The failed close must leave the image in place; the owner's own close further down still
  // succeeds.
  EXPECT_EQ(Close(rid, other_).value, "resource id " + rid.dump() + " not found");

  EXPECT_TRUE(Close(rid).ok);
  EXPECT_EQ(Image("size", json{{"rid", rid}}).value, "image resource " + rid.dump() + " not found");
  EXPECT_EQ(Close(rid).value, "resource id " + rid.dump() + " not found");
}

// Ids differ between web views as well as within one, and closing an image does not free its id
// for the next.
TEST_F(ImageFamilyTest, EveryImageGetsANewId) {
  const json payload = {{"rgba", std::vector<int>(4, 0)}, {"width", 1}, {"height", 1}};
  auto first = Image("new", payload);
  auto second = Image("new", payload, other_);
  ASSERT_TRUE(first.ok && second.ok);
  EXPECT_NE(first.value, second.value);
  EXPECT_TRUE(Close(first.value).ok);
  EXPECT_NE(Image("new", payload).value, first.value);
}

TEST_F(ImageFamilyTest, DecodedFromBytesAndFiles) {
  const std::vector<std::uint8_t> png = IconBytes();
  ASSERT_FALSE(png.empty());
  // The bytes may arrive under a key of a JSON object or as the whole raw body; both must decode
  // to the same size.
  const InvokeBody kSources[][1] = {{json{{"bytes", png}}}, {png}};
  for (const auto& source : kSources) {
    auto made = Image("from_bytes", source[0]);
    ASSERT_TRUE(made.ok) << made.value;
    EXPECT_EQ(Image("size", json{{"rid", made.value}}).value,
              (json{{"width", 32}, {"height", 32}}));
  }
  auto from_file = Image("from_path", json{{"path", kIconPath}});
  ASSERT_TRUE(from_file.ok) << from_file.value;
  // 32 by 32 pixels at four bytes each make 4096 bytes, whatever the PNG itself stores.
  EXPECT_EQ(Image("rgba", json{{"rid", from_file.value}}).bytes.size(), 32u * 32u * 4u);
}

TEST_F(ImageFamilyTest, RefusesWhatIsNotAnImage) {
  struct Case {
    const char* command;
    json payload;
    const char* error;
  };
  // The 0 by 0 row has a length that would fit, as 0 * 0 * 4 is 0, so it shows that the size is
  // checked in its own right. A value such as 256 or -1 is reported and not wrapped round, and the
  // string "1" is not taken as the number 1.
  const Case kCases[] = {
      {"new",
       {{"rgba", {1, 2, 3}}, {"width", 1}, {"height", 1}},
       "invalid RGBA data: 3 bytes for a 1x1 image, expected 4"},
      {"new",
       {{"rgba", json::array()}, {"width", 0}, {"height", 0}},
       "an image needs a width and a height of at least 1"},
      {"new",
       {{"rgba", {256, 0, 0, 0}}, {"width", 1}, {"height", 1}},
       "invalid args `rgba` for command `new`: invalid value: 256, expected a byte"},
      {"new",
       {{"rgba", {0, 0, 0, 0}}, {"width", -1}, {"height", 1}},
       "invalid args `width` for command `new`: invalid value: -1, expected an integer from 0 to "
       "4294967295"},
      {"from_bytes",
       {{"bytes", {'G', 'I', 'F', '8', '9', 'a'}}},
       "unsupported image format: only PNG images can be decoded"},
      {"from_path",
       {{"path", "/no/such/image.png"}},
       "failed to open image file /no/such/image.png"},
      {"size",
       {{"rid", "1"}},
       "invalid args `rid` for command `size`: invalid type: string, expected an integer from 0 "
       "to 4294967295"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.payload.dump());
    auto answer = Image(c.command, c.payload);
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.value, c.error);
  }
}

// Dropping a web view's label removes its resources, so an id that was valid a moment ago can no
// longer be closed.
TEST_F(ImageFamilyTest, ResourcesOfAGoneWebviewAreDropped) {
  auto made = Image("new", json{{"rgba", {0, 0, 0, 0}}, {"width", 1}, {"height", 1}});
  ASSERT_TRUE(made.ok);
  table_->DropWebview("main");
  EXPECT_FALSE(Close(made.value).ok);
}

// Does not use Call, which reports an answer that is not ready on return as a failure. Here get()
// blocks until the answer arrives.
TEST(ImageFamily, DecodesOnTheTaskRunner) {
  // Declared before the family, which keeps a pointer to it, so that it is destroyed after the
  // family.
  TaskRunner tasks(1);
  auto table = std::make_shared<ResourceTable>();
  ImageFamily family(PlatformFacts::Linux(), table, &tasks);
  std::promise<InvokeResponse> answered;
  Invocation invocation;
  invocation.webview = std::make_shared<bridge_test::RecordingWebview>();
  invocation.command = "from_path";
  invocation.payload = json{{"path", kIconPath}};
  invocation.responder =
      Responder([&](InvokeResponse response) { answered.set_value(std::move(response)); });
  ASSERT_TRUE(family.Accept(invocation));
  auto answer = commands_test::ToAnswer(answered.get_future().get());
  ASSERT_TRUE(answer.ok) << answer.value;
  EXPECT_NE(table->Find<RgbaImage>("main", answer.value.get<ResourceId>()), nullptr);
}

}  // namespace
}  // namespace pavo
