/*
 * Tests the registry that routes an invocation to a command family by name, and the Responder that
 * carries the answer back. Fake families make replacement, order and dispatch outcomes visible;
 * the built-in families are then registered for real to fix their order. The last test checks that
 * a Responder answers at most once, even after a move.
 */
#include "bridge/family_registry.h"

#include <gtest/gtest.h>

#include "bridge/channel_family.h"
#include "commands/builtin_families.h"

namespace pavo {
namespace {

// The tag serves as both page script and answer, so a test can tell which of two families with the
// same name is in use.
class FakeFamily : public CommandFamily {
 public:
  FakeFamily(std::string name, std::string accepted, std::string tag)
      : name_(std::move(name)), accepted_(std::move(accepted)), tag_(std::move(tag)) {}
  std::string_view dispatch_name() const override { return name_; }
  std::optional<std::string> page_script() const override { return tag_; }
  bool Accept(Invocation& invocation) override {
    // Returning false leaves the responder unused, and the registry reports this as kNotHandled.
    if (invocation.command != accepted_) return false;
    invocation.responder.Respond(InvokeResponse::Json(tag_));
    return true;
  }

 private:
  std::string name_, accepted_, tag_;
};

TEST(FamilyRegistry, ReRegisteringMovesTheNameToTheEnd) {
  FamilyRegistry registry;
  registry.Register(std::make_unique<FakeFamily>("a", "x", "a1"));
  registry.Register(std::make_unique<FakeFamily>("b", "x", "b1"));
  // The second `a` replaces the first and goes behind `b`: the scripts a1, b1 become b1, a2.
  registry.Register(std::make_unique<FakeFamily>("a", "x", "a2"));
  EXPECT_EQ(registry.DispatchNames(), (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(registry.PageScripts(), (std::vector<std::string>{"b1", "a2"}));
}

TEST(FamilyRegistry, DispatchReportsTheOutcome) {
  FamilyRegistry registry;
  registry.Register(std::make_unique<FakeFamily>("a", "x", "a1"));
  std::string answered;
  Invocation invocation;
  invocation.command = "x";
  invocation.responder = Responder([&](InvokeResponse r) {
    // std::get throws if the answer is an error or raw bytes, so another kind of answer fails the
    // test here. The text is JSON, which is why a1 is expected with quotes.
    answered = std::get<JsonText>(std::get<InvokeResponse::Ok>(r.result).body).text;
  });
  EXPECT_EQ(registry.Dispatch("a", invocation), FamilyRegistry::DispatchOutcome::kHandled);
  EXPECT_EQ(answered, "\"a1\"");
  // The invocation is reused although its responder has already answered; the two calls below end
  // without responding.
  invocation.command = "y";
  EXPECT_EQ(registry.Dispatch("a", invocation), FamilyRegistry::DispatchOutcome::kNotHandled);
  EXPECT_EQ(registry.Dispatch("A", invocation), FamilyRegistry::DispatchOutcome::kNoSuchFamily);
}

TEST(FamilyRegistry, BuiltinFamiliesRegisterInDispatchOrderWithTheChannelLast) {
  FamilyRegistry registry;
  const FamilyServices services{PlatformFacts::Windows(),
                                std::make_shared<EventBus>(std::make_shared<WebviewRegistry>())};
  for (auto& family : MakeBuiltinFamilies(services)) {
    registry.Register(std::move(family));
  }
  // MakeBuiltinFamilies does not supply the channel family, so it is registered after the loop to
  // come last.
  registry.Register(std::make_unique<ChannelFamily>(std::make_shared<ChannelDataQueue>()));
  EXPECT_EQ(registry.DispatchNames(),
            (std::vector<std::string>{"path", "event", "window", "webview", "app", "resources",
                                      "image", "menu", "__SHELL_CHANNEL__"}));
  EXPECT_TRUE(registry.InitializeAll({}).ok());
}

TEST(Responder, AnswersAtMostOnceAndNothingWhenDropped) {
  int answers = 0;
  {
    // Three calls to Respond give one answer: the second on `moved` is ignored, and the moved-from
    // `responder` has nothing left to call. The count is read after the scope closes, so an answer
    // sent by a destructor would show up too.
    Responder responder([&](InvokeResponse) { ++answers; });
    Responder moved = std::move(responder);
    EXPECT_FALSE(responder.pending());  // NOLINT(bugprone-use-after-move)
    moved.Respond(InvokeResponse::Json(nullptr));
    moved.Respond(InvokeResponse::Json(nullptr));
    responder.Respond(InvokeResponse::Json(nullptr));  // NOLINT(bugprone-use-after-move)
  }
  EXPECT_EQ(answers, 1);
  {
    Responder dropped([&](InvokeResponse) { ++answers; });
  }
  EXPECT_EQ(answers, 1);
}

}  // namespace
}  // namespace pavo
