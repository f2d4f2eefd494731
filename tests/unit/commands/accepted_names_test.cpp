#include <gtest/gtest.h>

#include <string>

#include "commands/builtin_families.h"
#include "commands/builtin_family.h"
#include "context/permission_set.h"

namespace pavo {
namespace {

TEST(BuiltinFamilies, OtherNamesAreNotHandled) {
  const FamilyServices services{PlatformFacts::Linux(),
                                std::make_shared<EventBus>(std::make_shared<WebviewRegistry>())};
  for (auto& family : MakeBuiltinFamilies(services)) {
    for (const char* command : {"", "Close", "set_title ", "plugin:window|close", "fetch"}) {
      SCOPED_TRACE(std::string(family->dispatch_name()) + ": " + command);
      bool answered = false;
      Invocation invocation;
      invocation.command = command;
      invocation.responder = Responder([&](InvokeResponse) { answered = true; });
      EXPECT_FALSE(family->Accept(invocation));
      EXPECT_FALSE(answered);
    }
  }
}

}  // namespace
}  // namespace pavo
