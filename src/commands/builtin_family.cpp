#include "commands/builtin_family.h"

#include "commands/accepted_names.h"
#include "support/fatal.h"

namespace pavo {

BuiltinFamily::BuiltinFamily(std::string dispatch_name, PlatformFacts platform)
    : dispatch_name_(std::move(dispatch_name)), platform_(std::move(platform)) {
  for (std::string& name : AcceptedCommandNames(dispatch_name_)) {
    accepted_.emplace(std::move(name), nullptr);
  }
}

void BuiltinFamily::Define(std::string_view command, Operation operation) {
  auto it = accepted_.find(command);
  if (it == accepted_.end()) Fatal("an operation for a command the family does not accept");
  it->second = std::move(operation);
}

bool BuiltinFamily::Accept(Invocation& invocation) {
  auto it = accepted_.find(invocation.command);
  if (it == accepted_.end()) return false;
  if (it->second) {
    it->second(invocation);
  } else {
    invocation.responder.Respond(InvokeResponse::Error(UnavailableError(invocation.command)));
  }
  return true;
}

std::string BuiltinFamily::UnavailableError(std::string_view command) const {
  return "command " + dispatch_name_ + "|" + std::string(command) + " is not available on " +
         platform_.os_name;
}

std::vector<std::string> BuiltinFamily::AcceptedNames() const {
  std::vector<std::string> names;
  for (const auto& [name, operation] : accepted_) names.push_back(name);
  return names;
}

}  // namespace pavo
