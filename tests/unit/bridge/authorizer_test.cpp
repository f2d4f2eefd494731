/*
 * Sends invoke requests of varying origin, key and command through Authorizer::Handle and checks
 * what comes back. The fixture registers the real channel family and a ScriptedFamily called
 * window, which records whatever gets past the gate. Run turns the callback-style Responder into
 * an Outcome, so a test can tell an error, a success and no answer apart. What changes between
 * tests is the permission set: the compiled one from the source tree, or a hand-built one from
 * Granting. A table at the end covers SplitFamilyCommand on its own.
 */
#include "bridge/authorizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bridge/channel_family.h"
#include "bridge_test_support.h"
#include "recording_webview.h"

namespace pavo {
namespace {

using nlohmann::json;

constexpr const char* kRemote = "https://app.pavo.example";
constexpr const char* kLocal = "https://shell.localhost";

// The key defaults to the one MakeAuthorizer uses, so a test passes a key only when the mismatch
// is its subject. The origin has to be a parsable URL, because the parse result is dereferenced
// directly. Headers and body start empty and are filled in by the tests that need them.
InvokeRequest MakeRequest(std::string command, const char* origin,
                          std::string key = std::string(bridge_test::TestKey().text())) {
  return InvokeRequest{std::move(command), 1, 2, *Url::Parse(origin), json::object(), {},
                       std::move(key)};
}

// Runs one request and returns the answer it got, if any.
struct Outcome {
  // Stays false when nobody has called the responder by the time Handle returns, which is how a
  // silent rejection or a postponed answer shows up.
  bool answered = false;
  std::optional<InvokeResponse> response;
};

class AuthorizerTest : public ::testing::Test {
 protected:
  // The default member initialisers below run before this body, so queue_ and families_ already
  // exist here. The channel family shares queue_, so a body that a test pushes is the one the
  // fetch command serves.
  AuthorizerTest() {
    families_->Register(std::make_unique<ChannelFamily>(queue_));
    auto window = std::make_unique<bridge_test::ScriptedFamily>("window", "close");
    // The raw pointer is taken before the move, since the unique_ptr is null afterwards.
    window_ = window.get();
    families_->Register(std::move(window));
  }

  // The lambda writes into a local variable, so an answer has to arrive before Handle returns. A
  // responder called after Run has returned would write to an object that no longer exists.
  Outcome Run(const Authorizer& authorizer, InvokeRequest request) {
    Outcome outcome;
    authorizer.Handle(std::move(request), Responder([&](InvokeResponse response) {
                        outcome.answered = true;
                        outcome.response = std::move(response);
                      }),
                      webview_);
    return outcome;
  }

  // With the Windows facts the classifier counts kLocal as a local origin and kRemote as a remote
  // one. The different errors expected for the two origins rest on that.
  Authorizer MakeAuthorizer(std::shared_ptr<PermissionSet> permissions) {
    return Authorizer(bridge_test::TestKey(), std::move(permissions), families_,
                      RequestOriginClassifier(PlatformFacts::Windows()));
  }

  std::shared_ptr<ChannelDataQueue> queue_ = std::make_shared<ChannelDataQueue>();
  std::shared_ptr<FamilyRegistry> families_ = std::make_shared<FamilyRegistry>();
  std::shared_ptr<bridge_test::RecordingWebview> webview_ =
      std::make_shared<bridge_test::RecordingWebview>();
  // Not owned: the family belongs to the registry in families_, and tests use this pointer to
  // script its answer and read what it saw.
  bridge_test::ScriptedFamily* window_ = nullptr;
};

struct RefusalCase {
  const char* origin;
  const char* command;
  const char* error;
};

TEST_F(AuthorizerTest, CompiledSetRefusesEveryCommandButTheChannelFetch) {
  // Without the exact prefix "plugin:" a command is not a family command: a local page hears "not
  // found", a remote one "not allowed by ACL". "Plugin:window|close" takes that path because of
  // its capital P. With the prefix, both origins get the ACL refusal, and a changed case, a
  // trailing space or a third piece is enough to miss the fetch exception. The empty command
  // leaves two spaces in its message, since the name is inserted as received.
  const RefusalCase cases[] = {
      {kRemote, "plugin:window|set_title", "Command plugin:window|set_title not allowed by ACL"},
      {kLocal, "plugin:window|set_title", "Command plugin:window|set_title not allowed by ACL"},
      {kLocal, "do_something", "Command do_something not found"},
      {kRemote, "do_something", "Command do_something not allowed by ACL"},
      {kLocal, "Plugin:window|close", "Command Plugin:window|close not found"},
      {kRemote, "Plugin:window|close", "Command Plugin:window|close not allowed by ACL"},
      {kLocal, "plugin:window|close", "Command plugin:window|close not allowed by ACL"},
      {kLocal, "plugin:", "Command plugin: not allowed by ACL"},
      {kRemote, "plugin:window", "Command plugin:window not allowed by ACL"},
      {kLocal, "plugin:__SHELL_CHANNEL__|Fetch",
       "Command plugin:__SHELL_CHANNEL__|Fetch not allowed by ACL"},
      {kRemote, "plugin:__SHELL_CHANNEL__|fetch ",
       "Command plugin:__SHELL_CHANNEL__|fetch  not allowed by ACL"},
      {kRemote, "plugin:__SHELL_CHANNEL__|fetch|x",
       "Command plugin:__SHELL_CHANNEL__|fetch|x not allowed by ACL"},
      {kLocal, "", "Command  not found"},
      {kRemote, "plugin:event|listen", "Command plugin:event|listen not allowed by ACL"},
      // The fetch passes the gate and answers for itself.
      {kRemote, "plugin:__SHELL_CHANNEL__|fetch", "missing channel id header"},
      {kLocal, "plugin:__SHELL_CHANNEL__|fetch", "missing channel id header"},
  };
  Authorizer authorizer = MakeAuthorizer(bridge_test::CompiledPermissions());
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.origin) + " " + c.command);
    Outcome outcome = Run(authorizer, MakeRequest(c.command, c.origin));
    ASSERT_TRUE(outcome.answered);
    // Fatal, because std::get below would throw if the result held a success.
    ASSERT_FALSE(outcome.response->ok());
    EXPECT_EQ(std::get<InvokeResponse::Err>(outcome.response->result).value, json(c.error));
  }
  // The table includes plugin:window|close, the one command this family would accept, so an empty
  // record shows that the refusal came before dispatch.
  EXPECT_TRUE(window_->seen.empty());
}

TEST_F(AuthorizerTest, ChannelFetchServesAStoredBodyOnceFromEitherOrigin) {
  Authorizer authorizer = MakeAuthorizer(bridge_test::CompiledPermissions());
  const char* origins[] = {kRemote, kLocal};
  for (const char* origin : origins) {
    SCOPED_TRACE(origin);
    // Pushed without an owner, so neither the document nor the origin of the request matters. The
    // next test parks a body with an owner instead.
    const std::uint32_t id = queue_->Push(JsonText{"[1,2]"});
    auto fetch = [&] {
      InvokeRequest request = MakeRequest(std::string(kFetchChannelDataCommand), origin);
      request.headers.Set("Shell-Channel-Id", std::to_string(id));
      return Run(authorizer, std::move(request));
    };
    Outcome first = fetch();
    ASSERT_TRUE(first.answered && first.response->ok());
    EXPECT_EQ(std::get<JsonText>(std::get<InvokeResponse::Ok>(first.response->result).body).text,
              "[1,2]");
    // The first fetch removed the body, so the same id now yields an error rather than an empty
    // success.
    Outcome second = fetch();
    ASSERT_TRUE(second.answered && !second.response->ok());
    EXPECT_EQ(std::get<InvokeResponse::Err>(second.response->result).value, json("data not found"));
  }
}

TEST_F(AuthorizerTest, ABodyParkedForTheDocumentGoesOnlyToItsOwnOrigin) {
  Authorizer authorizer = MakeAuthorizer(bridge_test::CompiledPermissions());
  // Owned by the web view that Run also hands to Handle. The document therefore matches in every
  // fetch below, and only the origin decides.
  const std::uint32_t id = queue_->Push(JsonText{"[3]"}, webview_);
  auto fetch = [&](const char* origin) {
    InvokeRequest request = MakeRequest(std::string(kFetchChannelDataCommand), origin);
    request.headers.Set("Shell-Channel-Id", std::to_string(id));
    return Run(authorizer, std::move(request));
  };
  // A frame of another origin (or the local one) inside the same document.
  for (const char* origin : {"https://frame.example", kLocal}) {
    SCOPED_TRACE(origin);
    Outcome refused = fetch(origin);
    ASSERT_TRUE(refused.answered && !refused.response->ok());
    EXPECT_EQ(std::get<InvokeResponse::Err>(refused.response->result).value,
              json("data not found"));
  }
  // Comes after the refusals on purpose: it succeeds only if a refused fetch leaves the body in
  // the queue.
  Outcome own = fetch(kRemote);
  ASSERT_TRUE(own.answered && own.response->ok());
  EXPECT_EQ(std::get<JsonText>(std::get<InvokeResponse::Ok>(own.response->result).body).text,
            "[3]");
}

TEST_F(AuthorizerTest, AWrongKeyGetsNoAnswerAndOneLineNamingOnlyTheReceivedKey) {
  Authorizer authorizer = MakeAuthorizer(bridge_test::CompiledPermissions());
  const std::string real_key(bridge_test::TestKey().text());
  // The shortened and the lengthened real key would slip past a comparison that stops at the
  // shorter length. The key with a line break checks that the received text is escaped before it
  // is logged.
  const std::string keys[] = {"", "wrong-key-0123456789", real_key.substr(0, 19), real_key + "x",
                              "two\nlines"};
  for (const std::string& key : keys) {
    SCOPED_TRACE(key);
    // The compiled set permits the first command and refuses the second. Silence for both shows
    // that the key is checked before the permissions, since even a refusal would count as an
    // answer.
    for (const char* command : {"plugin:__SHELL_CHANNEL__|fetch", "plugin:window|close"}) {
      ::testing::internal::CaptureStderr();
      Outcome outcome = Run(authorizer, MakeRequest(command, kLocal, key));
      const std::string diagnostics = ::testing::internal::GetCapturedStderr();
      EXPECT_FALSE(outcome.answered);
      // A raw "two\nlines" would make this two line breaks; written as JSON, the break becomes a
      // backslash and an n, and only the final one remains.
      EXPECT_EQ(std::count(diagnostics.begin(), diagnostics.end(), '\n'), 1);
      EXPECT_EQ(diagnostics.back(), '\n');
      EXPECT_NE(diagnostics.find("invoke key mismatch"), std::string::npos);
      // The received key is cut out before the search, because real_key + "x" contains the real
      // key and would otherwise look like a leak.
      std::string without_received = diagnostics;
      const auto received = without_received.find(json(key).dump());
      ASSERT_NE(received, std::string::npos) << diagnostics;
      without_received.erase(received, json(key).dump().size());
      EXPECT_EQ(without_received.find(real_key), std::string::npos) << diagnostics;
    }
  }
  EXPECT_TRUE(window_->seen.empty());
}

// Builds a set with one grant per command, all for the same context. The check on each grant is
// not a fatal one because ASSERT macros only work in functions returning void.
std::shared_ptr<PermissionSet> Granting(std::vector<std::string> commands, GrantContext context) {
  PermissionSet::Builder builder;
  for (auto& command : commands) {
    auto grant = CommandGrant::Make(context, {}, {"main"});
    EXPECT_TRUE(grant.ok());
    builder.Allow(std::move(command), std::move(grant).value());
  }
  return std::make_shared<PermissionSet>(builder.Build());
}

TEST_F(AuthorizerTest, GrantedCommandsReachTheirFamilyOrAreReportedMissing) {
  // A grant only opens the gate. No tray family is registered, so the first command fails at
  // lookup. "plugin:window|minimize|extra" is granted as a whole string but dispatched as
  // "minimize", which the window family declines, and the error then names only that bare piece.
  Authorizer authorizer = MakeAuthorizer(Granting(
      {"plugin:tray|new", "plugin:window|close", "plugin:window|minimize|extra", "do_something"},
      GrantContext::Local()));
  const RefusalCase cases[] = {
      {kLocal, "plugin:tray|new", "plugin tray not found"},
      {kLocal, "plugin:window|minimize|extra", "Command minimize not found"},
      {kLocal, "do_something", "Command do_something not found"},
      // A local grant is no grant for a remote page.
      {kRemote, "plugin:window|close", "Command plugin:window|close not allowed by ACL"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.origin) + " " + c.command);
    Outcome outcome = Run(authorizer, MakeRequest(c.command, c.origin));
    ASSERT_TRUE(outcome.answered);
    EXPECT_EQ(std::get<InvokeResponse::Err>(outcome.response->result).value, json(c.error));
  }
}

TEST_F(AuthorizerTest, AFamilyReceivesTheBareCommandWithGrantsHeadersAndPayload) {
  Authorizer authorizer = MakeAuthorizer(Granting({"plugin:window|close"}, GrantContext::Local()));
  // With an answer set, the scripted family responds inside Accept, so the outcome is complete
  // when Run returns.
  window_->answer = InvokeResponse::Json(true);
  InvokeRequest request = MakeRequest("plugin:window|close", kLocal);
  request.headers.Set("X-Test", "1");
  request.body = json({{"a", 1}});
  Outcome outcome = Run(authorizer, std::move(request));
  ASSERT_TRUE(outcome.answered);
  EXPECT_TRUE(outcome.response->ok());
  // The family sees "close", not "plugin:window|close": the prefix and its own name are stripped
  // before dispatch.
  EXPECT_EQ(window_->seen, std::vector<std::string>{"close"});
  ASSERT_TRUE(window_->last_grants.has_value());
  EXPECT_EQ(window_->last_grants->size(), 1u);
  EXPECT_EQ(window_->last_headers.Get("X-Test"), "1");
  EXPECT_EQ(std::get<json>(window_->last_payload), json({{"a", 1}}));
}

TEST_F(AuthorizerTest, AFamilyMayKeepTheResponderToAnswerLater) {
  Authorizer authorizer = MakeAuthorizer(Granting({"plugin:window|close"}, GrantContext::Local()));
  // No answer is scripted here, so Accept returns true without responding. The authorizer must
  // then stay silent and not add an error of its own.
  Outcome outcome = Run(authorizer, MakeRequest("plugin:window|close", kLocal));
  EXPECT_FALSE(outcome.answered);
  EXPECT_EQ(window_->seen, std::vector<std::string>{"close"});
}

// An empty optional means the text is no family command at all, which differs from a family
// command whose pieces are empty strings.
struct SplitCase {
  const char* text;
  std::optional<std::pair<const char*, const char*>> split;
};

TEST(SplitFamilyCommand, TakesTheFirstTwoPiecesAfterThePrefix) {
  const SplitCase cases[] = {
      {"plugin:window|close", std::pair{"window", "close"}},
      {"plugin:window", std::pair{"window", ""}},
      {"plugin:", std::pair{"", ""}},
      {"plugin:|", std::pair{"", ""}},
      {"plugin:a|b|c", std::pair{"a", "b"}},
      {"Plugin:window|close", std::nullopt},
      {"plugin", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto split = SplitFamilyCommand(c.text);
    // Fatal, so that c.split is dereferenced below only when it holds a value too.
    ASSERT_EQ(split.has_value(), c.split.has_value());
    if (split) {
      EXPECT_EQ(split->dispatch_name, c.split->first);
      EXPECT_EQ(split->command, c.split->second);
    }
  }
}

}  // namespace
}  // namespace pavo
