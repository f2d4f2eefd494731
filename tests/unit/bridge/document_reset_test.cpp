/*
 * Checks what ReplaceDocument does when a web view's document gives way to a new one under the
 * same label. The registry, the current address and the parked bodies are all affected, so the
 * fixture builds a real transport on a shared queue and registry. The old handle stays alive in
 * each test, as it would while late answers still hold it.
 */
#include "bridge/document_reset.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "bridge/channel_data_queue.h"
#include "bridge/invoke_transport.h"
#include "bridge_test_support.h"

namespace pavo {
namespace {

// A host's handle with nothing of its own: scripts are recorded unless the
// handle was detached.
class TestHandle : public DocumentHandle {
 public:
  using DocumentHandle::DocumentHandle;
  // Scripts sent after detaching are dropped, which makes a late answer to the old document
  // visible as an empty list.
  void EvaluateScript(std::string script) override {
    if (!detached()) scripts.push_back(std::move(script));
  }
  std::vector<std::string> scripts;
};

class DocumentResetTest : public ::testing::Test {
 protected:
  DocumentResetTest()
      : transport_(bridge_test::TestKey(), bridge_test::CompiledPermissions(), families_, queue_,
                   webviews_, PlatformFacts::Linux()) {
    // Set before the replacement, since the new handle is expected to take over this address.
    old_->SetCurrentUrl("https://app.pavo.example/a");
    webviews_->Add(old_);
  }

  std::shared_ptr<ChannelDataQueue> queue_ = std::make_shared<ChannelDataQueue>();
  std::shared_ptr<FamilyRegistry> families_ = std::make_shared<FamilyRegistry>();
  std::shared_ptr<WebviewRegistry> webviews_ = std::make_shared<WebviewRegistry>();
  std::shared_ptr<TestHandle> old_ = std::make_shared<TestHandle>("main", "window");
  // Declared last because its constructor takes the shared objects above, and members are
  // initialised in order of declaration.
  InvokeTransport transport_;
};

TEST_F(DocumentResetTest, TheNewDocumentTakesTheOldOnesPlaceAndAddress) {
  auto fresh = std::make_shared<TestHandle>("main", "window");
  ReplaceDocument(*old_, fresh, transport_, *webviews_);

  EXPECT_EQ(webviews_->Find("main"), fresh);
  EXPECT_EQ(fresh->current_url(), "https://app.pavo.example/a");
  // Label and address are the same, so the document id is what tells the two apart.
  EXPECT_NE(fresh->document(), old_->document());
  EXPECT_TRUE(old_->detached());
  EXPECT_FALSE(fresh->detached());
  old_->EvaluateScript("late answer");
  fresh->EvaluateScript("new answer");
  EXPECT_TRUE(old_->scripts.empty());
  EXPECT_EQ(fresh->scripts, std::vector<std::string>{"new answer"});
}

TEST_F(DocumentResetTest, WhatWasParkedForTheOldDocumentIsDropped) {
  const auto parked = queue_->Push(JsonText{"[1]"}, old_);
  const auto unowned = queue_->Push(JsonText{"[2]"});
  auto fresh = std::make_shared<TestHandle>("main", "window");
  ReplaceDocument(*old_, fresh, transport_, *webviews_);

  EXPECT_FALSE(queue_->Take(parked, fresh->document(), "https://app.pavo.example"));
  // The refusal above would also occur if the body were still parked, as the new document does not
  // own it. Asking as the old document is what proves that it was dropped.
  EXPECT_FALSE(queue_->Take(parked, old_->document(), "https://app.pavo.example"));
  EXPECT_TRUE(queue_->Take(unowned, 0, ""));
}

}  // namespace
}  // namespace pavo
