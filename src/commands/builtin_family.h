// Base of the built-in command families: a fixed set of accepted command
// names (commands/accepted_names.h), each with an operation. An accepted name whose operation is
// not available answers an error naming the command and the platform.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/command_family.h"
#include "context/platform_facts.h"

namespace pavo {

class BuiltinFamily : public CommandFamily {
 public:
  using Operation = std::function<void(Invocation&)>;

  std::string_view dispatch_name() const override { return dispatch_name_; }
  bool Accept(Invocation& invocation) override;

  bool Accepts(std::string_view command) const { return accepted_.count(command) != 0; }
  std::vector<std::string> AcceptedNames() const;

 protected:
  BuiltinFamily(std::string dispatch_name, PlatformFacts platform);
  // Gives an accepted command its operation.
  void Define(std::string_view command, Operation operation);
  const PlatformFacts& platform() const { return platform_; }
  // "command <family>|<command> is not available on <os>".
  std::string UnavailableError(std::string_view command) const;

 private:
  std::string dispatch_name_;
  PlatformFacts platform_;
  std::map<std::string, Operation, std::less<>> accepted_;
};

}  // namespace pavo
