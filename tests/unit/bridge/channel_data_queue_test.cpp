/*
 * Exercises the queue that parks message bodies until a page fetches them by id. Push stores a
 * body, optionally tied to a web view, and returns an id; Take hands it out once, if the
 * requesting document and origin fit the owner. The tests cover the two ways bodies are lost
 * without being fetched, namely the count and byte caps and the end of the owning document. They
 * check size and bytes along the way, since both must follow each removal.
 */
#include "bridge/channel_data_queue.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "recording_webview.h"

namespace pavo {
namespace {

// A JSON body counts as the length of its text, so the size given here is what bytes() grows by.
JsonText Text(std::size_t size) { return JsonText{std::string(size, 'x')}; }

// A request from no document, which gets only bodies parked for nobody.
constexpr DocumentId kNoDocument = 0;
// The origin of the documents the recording web views show.
constexpr const char* kAppOrigin = "https://app.pavo.example";

TEST(ChannelDataQueue, ServesEachBodyOnce) {
  ChannelDataQueue queue;
  const auto first = queue.Push(JsonText{"[1]"});
  const auto second = queue.Push(RawBytes{1, 2, 3});
  EXPECT_NE(first, second);
  // The later body is taken first, so ids can be redeemed in any order. What remains is "[1]", one
  // body of 3 bytes.
  auto body = queue.Take(second, kNoDocument, "");
  ASSERT_TRUE(body);
  EXPECT_EQ(std::get<RawBytes>(*body), (RawBytes{1, 2, 3}));
  EXPECT_FALSE(queue.Take(second, kNoDocument, ""));
  EXPECT_EQ(queue.size(), 1u);
  EXPECT_EQ(queue.bytes(), 3u);
}

TEST(ChannelDataQueue, DropsTheOldestBodiesPastTheCountCap) {
  ChannelDataQueue queue;
  std::vector<std::uint32_t> ids;
  // Ten pushes over the cap drop ids[0] to ids[9], which leaves ids[10] as the oldest survivor.
  for (std::size_t i = 0; i < ChannelDataQueue::kMaxBodies + 10; ++i) {
    ids.push_back(queue.Push(JsonText{"[" + std::to_string(i) + "]"}));
  }
  EXPECT_EQ(queue.size(), ChannelDataQueue::kMaxBodies);
  for (std::size_t i = 0; i < 10; ++i) EXPECT_FALSE(queue.Take(ids[i], kNoDocument, "")) << i;
  // The newest, which a page is about to fetch, are all there.
  EXPECT_TRUE(queue.Take(ids.back(), kNoDocument, ""));
  EXPECT_TRUE(queue.Take(ids[10], kNoDocument, ""));
}

TEST(ChannelDataQueue, DropsTheOldestBodiesPastTheByteCap) {
  ChannelDataQueue queue;
  const std::size_t quarter = ChannelDataQueue::kMaxBytes / 4;
  std::vector<std::uint32_t> ids;
  // Four quarters fill the cap, so the fifth push drops ids[0] and the sixth ids[1]. Taking two of
  // the four left gives 2 * quarter at the end.
  for (int i = 0; i < 6; ++i) ids.push_back(queue.Push(Text(quarter)));
  EXPECT_LE(queue.bytes(), ChannelDataQueue::kMaxBytes);
  EXPECT_EQ(queue.size(), 4u);
  EXPECT_FALSE(queue.Take(ids[0], kNoDocument, ""));
  EXPECT_FALSE(queue.Take(ids[1], kNoDocument, ""));
  EXPECT_TRUE(queue.Take(ids[2], kNoDocument, ""));
  EXPECT_TRUE(queue.Take(ids[5], kNoDocument, ""));
  EXPECT_EQ(queue.bytes(), 2 * quarter);
}

TEST(ChannelDataQueue, DropsWhatWasParkedForAWebViewThatHasGone) {
  ChannelDataQueue queue;
  auto closing = std::make_shared<bridge_test::RecordingWebview>("closing");
  auto staying = std::make_shared<bridge_test::RecordingWebview>("staying");
  // Read now, because the handle is gone after the reset.
  const DocumentId gone_document = closing->document();
  const auto gone_id = queue.Push(Text(100), closing);
  const auto kept_id = queue.Push(Text(100), staying);
  const auto unowned_id = queue.Push(Text(100));
  // This must be the last strong reference: the queue may only watch its owners, not keep them
  // alive. The push that follows gives it an occasion to clear out, leaving the kept, the unowned
  // and the new body.
  closing.reset();
  queue.Push(Text(100), staying);
  EXPECT_EQ(queue.size(), 3u);
  EXPECT_FALSE(queue.Take(gone_id, gone_document, kAppOrigin));
  EXPECT_TRUE(queue.Take(kept_id, staying->document(), kAppOrigin));
  EXPECT_TRUE(queue.Take(unowned_id, kNoDocument, ""));
}

TEST(ChannelDataQueue, DropsWhatWasParkedForADeadDocumentAtOnce) {
  ChannelDataQueue queue;
  auto crashed = std::make_shared<bridge_test::RecordingWebview>("crashed");
  auto other = std::make_shared<bridge_test::RecordingWebview>("other");
  const auto first = queue.Push(Text(100), crashed);
  const auto kept_id = queue.Push(Text(100), other);
  const auto second = queue.Push(Text(100), crashed);
  const auto unowned_id = queue.Push(Text(100));
  // The handle lives on (answers under way hold it); its bodies go now.
  queue.DropOwnedBy(*crashed);
  EXPECT_EQ(queue.size(), 2u);
  // Two of the four bodies of 100 bytes remain. Both of the crashed document's bodies go, although
  // another owner's lies between them.
  EXPECT_EQ(queue.bytes(), 200u);
  EXPECT_FALSE(queue.Take(first, crashed->document(), kAppOrigin));
  EXPECT_FALSE(queue.Take(second, crashed->document(), kAppOrigin));
  EXPECT_TRUE(queue.Take(kept_id, other->document(), kAppOrigin));
  EXPECT_TRUE(queue.Take(unowned_id, kNoDocument, ""));
}

TEST(ChannelDataQueue, ABodyParkedForADocumentGoesToThatDocumentOnly) {
  ChannelDataQueue queue;
  auto owner = std::make_shared<bridge_test::RecordingWebview>("main");
  // The next document in the same web view, and another web view.
  auto next = std::make_shared<bridge_test::RecordingWebview>("main");
  auto other = std::make_shared<bridge_test::RecordingWebview>("other");
  const auto id = queue.Push(JsonText{"[1]"}, owner);
  // The web view next has the same label as owner but a document id of its own, so a matching
  // label gives no claim to the body. A request without a document gets nothing either, since this
  // body has an owner.
  for (DocumentId requester : {next->document(), other->document(), kNoDocument}) {
    EXPECT_FALSE(queue.Take(id, requester, kAppOrigin)) << requester;
  }
  // A frame of another origin inside the owner's document names the id.
  for (const char* origin : {"https://ads.example", "null", ""}) {
    // The document is right here and only the origin is wrong. "null" is how browsers write an
    // opaque origin, such as that of a sandboxed frame.
    EXPECT_FALSE(queue.Take(id, owner->document(), origin)) << origin;
  }
  // Refusals leave it for its own document.
  auto body = queue.Take(id, owner->document(), kAppOrigin);
  ASSERT_TRUE(body);
  EXPECT_EQ(std::get<JsonText>(*body).text, "[1]");
  EXPECT_EQ(queue.size(), 0u);
}

TEST(ChannelDataQueue, FetchedBodiesMakeRoomAgain) {
  ChannelDataQueue queue;
  // Runs to three times the count cap, so a slot that was not released by Take would show up in
  // the totals below.
  for (std::size_t i = 0; i < 3 * ChannelDataQueue::kMaxBodies; ++i) {
    const auto id = queue.Push(Text(10));
    ASSERT_TRUE(queue.Take(id, kNoDocument, ""));
  }
  EXPECT_EQ(queue.size(), 0u);
  EXPECT_EQ(queue.bytes(), 0u);
}

}  // namespace
}  // namespace pavo
