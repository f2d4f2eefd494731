#include "bridge/site_permissions.h"

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <system_error>

#include "support/url/url.h"

namespace pavo {
namespace {

constexpr SitePermission kKinds[] = {SitePermission::kNotifications, SitePermission::kGeolocation,
                                     SitePermission::kMicrophone, SitePermission::kCamera};
constexpr int kFileVersion = 1;

std::optional<SitePermission> KindNamed(std::string_view name) {
  for (SitePermission kind : kKinds) {
    if (SitePermissionName(kind) == name) return kind;
  }
  return std::nullopt;
}

std::optional<SiteAnswer> AnswerNamed(std::string_view name) {
  if (name == "allow") return SiteAnswer::kAllow;
  if (name == "block") return SiteAnswer::kBlock;
  return std::nullopt;
}

std::string_view AnswerName(SiteAnswer answer) {
  return answer == SiteAnswer::kAllow ? "allow" : "block";
}

// The file's text, when it is there and not too large.
std::optional<std::string> ReadBounded(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  std::string text(kMaxSitePermissionFileBytes + 1, '\0');
  file.read(text.data(), static_cast<std::streamsize>(text.size()));
  const auto read = static_cast<std::size_t>(file.gcount());
  if (read > kMaxSitePermissionFileBytes) return std::nullopt;
  text.resize(read);
  return text;
}

}  // namespace

std::string_view SitePermissionName(SitePermission kind) {
  switch (kind) {
    case SitePermission::kNotifications: return "notifications";
    case SitePermission::kGeolocation: return "geolocation";
    case SitePermission::kMicrophone: return "microphone";
    case SitePermission::kCamera: return "camera";
  }
  return "";
}

std::optional<std::string> SiteOriginOf(std::string_view url) {
  auto parsed = Url::Parse(url);
  if (!parsed) return std::nullopt;
  std::string origin = parsed->origin();
  if (origin == "null" || origin.size() > kMaxSiteOriginBytes) return std::nullopt;
  return origin;
}

SitePermissionStore SitePermissionStore::Open(std::string path) {
  SitePermissionStore store(std::move(path));
  if (store.path_.empty()) return store;
  const std::optional<std::string> text = ReadBounded(store.path_);
  if (!text) return store;
  // Depth is bounded by the shape read below; the parser itself is given
  // no more than the bounded text.
  const nlohmann::json file = nlohmann::json::parse(*text, nullptr, /*allow_exceptions=*/false);
  if (!file.is_object() || file.value("version", 0) != kFileVersion) return store;
  const auto origins = file.find("origins");
  if (origins == file.end() || !origins->is_object()) return store;
  for (const auto& [origin, kinds] : origins->items()) {
    if (store.answers_.size() >= kMaxRememberedOrigins) break;
    if (origin.size() > kMaxSiteOriginBytes || !kinds.is_object()) continue;
    for (const auto& [name, answer] : kinds.items()) {
      const auto kind = KindNamed(name);
      const auto value = answer.is_string() ? AnswerNamed(answer.get<std::string>()) : std::nullopt;
      if (kind && value) store.answers_[origin][*kind] = *value;
    }
  }
  return store;
}

std::optional<SiteAnswer> SitePermissionStore::Find(std::string_view origin,
                                                    SitePermission kind) const {
  const auto found = answers_.find(origin);
  if (found == answers_.end()) return std::nullopt;
  const auto answer = found->second.find(kind);
  if (answer == found->second.end()) return std::nullopt;
  return answer->second;
}

Result<void> SitePermissionStore::Remember(std::string_view origin, SitePermission kind,
                                           SiteAnswer answer) {
  if (origin.size() > kMaxSiteOriginBytes) return Fail("the origin is too long to remember");
  auto found = answers_.find(origin);
  if (found == answers_.end()) {
    if (answers_.size() >= kMaxRememberedOrigins) {
      return Fail("too many sites remembered already");
    }
    found = answers_.emplace(std::string(origin), std::map<SitePermission, SiteAnswer>{}).first;
  }
  found->second[kind] = answer;
  return Save();
}

std::vector<std::string> SitePermissionStore::Origins(SitePermission kind,
                                                      SiteAnswer answer) const {
  std::vector<std::string> origins;
  for (const auto& [origin, kinds] : answers_) {
    const auto found = kinds.find(kind);
    if (found != kinds.end() && found->second == answer) origins.push_back(origin);
  }
  return origins;
}

Result<void> SitePermissionStore::Save() const {
  if (path_.empty()) return {};
  nlohmann::json origins = nlohmann::json::object();
  for (const auto& [origin, kinds] : answers_) {
    nlohmann::json entry = nlohmann::json::object();
    for (const auto& [kind, answer] : kinds) {
      entry[std::string(SitePermissionName(kind))] = std::string(AnswerName(answer));
    }
    origins[origin] = std::move(entry);
  }
  const nlohmann::json file = {{"version", kFileVersion}, {"origins", std::move(origins)}};
  // The origins are text from pages: written with replacement characters
  // for anything that is not UTF-8, never refused.
  const std::string text = file.dump(1, ' ', false, nlohmann::json::error_handler_t::replace);
  std::error_code error;
  const std::filesystem::path target(path_);
  std::filesystem::create_directories(target.parent_path(), error);
  const std::filesystem::path fresh = target.string() + ".new";
  {
    std::ofstream out(fresh, std::ios::binary | std::ios::trunc);
    out << text;
    out.flush();
    if (!out) return Fail("cannot write " + fresh.string());
  }
  std::filesystem::rename(fresh, target, error);
  if (error) return Fail("cannot replace " + target.string() + ": " + error.message());
  return {};
}

}  // namespace pavo
