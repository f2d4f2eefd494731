// Shared pieces of the bridge tests: the compiled permission set, a fixed
// invoke key and a command family that answers as it is told.
#pragma once

#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bridge/command_family.h"
#include "bridge/invoke_key.h"
#include "context/permission_set.h"
#include "source_tree.h"

namespace pavo::bridge_test {

inline InvokeKey TestKey() {
  std::array<std::uint8_t, 16> bytes{};
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
  return InvokeKey::FromBytes(bytes);
}

inline std::shared_ptr<PermissionSet> CompiledPermissions() {
  std::ifstream file(SourceTreePath("src/context/permissions.json"), std::ios::binary);
  std::string data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  auto set = PermissionSet::LoadCompiled(data);
  if (!set.ok()) {
    ADD_FAILURE() << set.error();
    return std::make_shared<PermissionSet>(PermissionSet::Builder().Build());
  }
  return std::make_shared<PermissionSet>(std::move(set).value());
}

// A family that records what it is given and handles only `command`,
// answering with `answer` when one is set (otherwise keeping the responder).
class ScriptedFamily : public CommandFamily {
 public:
  ScriptedFamily(std::string dispatch_name, std::string command)
      : dispatch_name_(std::move(dispatch_name)), command_(std::move(command)) {}

  std::string_view dispatch_name() const override { return dispatch_name_; }
  bool Accept(Invocation& invocation) override {
    seen.push_back(invocation.command);
    if (invocation.command != command_) return false;
    last_grants = invocation.grants;
    last_headers = invocation.headers;
    last_payload = invocation.payload;
    if (answer) invocation.responder.Respond(*answer);
    return true;
  }

  std::optional<InvokeResponse> answer;
  std::vector<std::string> seen;
  std::optional<std::vector<CommandGrant>> last_grants;
  HttpHeaders last_headers;
  InvokeBody last_payload;

 private:
  std::string dispatch_name_;
  std::string command_;
};

}  // namespace pavo::bridge_test
