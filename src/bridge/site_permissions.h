// What the user answered when a site asked for one of the browser's
// permissions (notifications, location, microphone, camera): remembered per
// origin and kind in a file of the profile folder, so that a site asks only
// once. The file is read once and written again after every answer; a
// missing, unreadable or damaged file is an empty store. The file and the
// origins come from outside, so sizes and counts are bounded.
//
// One thread only (the UI thread of the host that asks the user).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/result.h"

namespace pavo {

enum class SitePermission { kNotifications, kGeolocation, kMicrophone, kCamera };
enum class SiteAnswer { kAllow, kBlock };

// "notifications", "geolocation", "microphone", "camera": the names in the file.
std::string_view SitePermissionName(SitePermission kind);

// The origin a permission is remembered for: the serialized origin of a
// page's URL, or nothing for a URL without one (data:, about:blank).
std::optional<std::string> SiteOriginOf(std::string_view url);

inline constexpr std::size_t kMaxSitePermissionFileBytes = 256 * 1024;
inline constexpr std::size_t kMaxRememberedOrigins = 500;
inline constexpr std::size_t kMaxSiteOriginBytes = 2048;

class SitePermissionStore {
 public:
  // The store kept in `path`; an empty path keeps it in memory only (a
  // profile that lives in memory).
  static SitePermissionStore Open(std::string path);

  std::optional<SiteAnswer> Find(std::string_view origin, SitePermission kind) const;
  // Records the answer and writes the file (to a new file first, then moved
  // over the old one). An origin beyond the bounds is not remembered; the
  // error says so, and the answer still holds for the request at hand.
  Result<void> Remember(std::string_view origin, SitePermission kind, SiteAnswer answer);
  // The origins with `answer` for `kind`.
  std::vector<std::string> Origins(SitePermission kind, SiteAnswer answer) const;

 private:
  explicit SitePermissionStore(std::string path) : path_(std::move(path)) {}
  Result<void> Save() const;

  std::string path_;
  std::map<std::string, std::map<SitePermission, SiteAnswer>, std::less<>> answers_;
};

}  // namespace pavo
