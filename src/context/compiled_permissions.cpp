#include "context/compiled_permissions.h"

#include "support/embedded_file.h"
#include "support/fatal.h"

namespace pavo {
namespace generated {
std::span<const EmbeddedFile> PermissionDefinitions();
}  // namespace generated

std::string_view CompiledPermissionData() {
  for (const EmbeddedFile& file : generated::PermissionDefinitions()) {
    if (file.key == "permissions.json") {
      return {reinterpret_cast<const char*>(file.bytes.data()), file.bytes.size()};
    }
  }
  return {};
}

const PermissionSet::Definitions& CompiledPermissionDefinitions() {
  static const PermissionSet::Definitions definitions = [] {
    auto parsed = PermissionSet::ParseDefinitions(CompiledPermissionData());
    if (!parsed) Fatal("invalid permission definitions: " + parsed.error());
    return std::move(parsed.value());
  }();
  return definitions;
}

}  // namespace pavo
