#include "bridge/family_registry.h"

#include <algorithm>

namespace pavo {

void FamilyRegistry::Register(std::unique_ptr<CommandFamily> family) {
  std::lock_guard lock(mutex_);
  std::erase_if(families_, [&](const auto& existing) {
    return existing->dispatch_name() == family->dispatch_name();
  });
  families_.push_back(std::move(family));
}

Result<void> FamilyRegistry::InitializeAll(const std::map<std::string, nlohmann::json>& settings) {
  std::lock_guard lock(mutex_);
  for (auto& family : families_) {
    auto it = settings.find(std::string(family->dispatch_name()));
    PAVO_RETURN_IF_ERROR(family->Initialize(it == settings.end() ? nlohmann::json() : it->second));
  }
  return {};
}

FamilyRegistry::DispatchOutcome FamilyRegistry::Dispatch(std::string_view dispatch_name,
                                                         Invocation& invocation) {
  std::lock_guard lock(mutex_);
  for (auto& family : families_) {
    if (family->dispatch_name() == dispatch_name) {
      return family->Accept(invocation) ? DispatchOutcome::kHandled : DispatchOutcome::kNotHandled;
    }
  }
  return DispatchOutcome::kNoSuchFamily;
}

std::vector<std::string> FamilyRegistry::DispatchNames() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> names;
  for (const auto& family : families_) names.emplace_back(family->dispatch_name());
  return names;
}

std::vector<std::string> FamilyRegistry::PageScripts() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> scripts;
  for (const auto& family : families_) {
    if (auto script = family->page_script()) scripts.push_back(std::move(*script));
  }
  return scripts;
}

}  // namespace pavo
