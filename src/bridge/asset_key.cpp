#include "bridge/asset_key.h"

#include <cstddef>

#include "support/text/ascii.h"

namespace pavo {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

struct Prefix {
  std::size_t length = 0;
  bool verbatim = false;       // "\\?\...": only "\" separates, nothing is normalised
  bool implicit_root = false;  // every prefix but a bare drive stands for a root
};

// Length of the text up to the next separator (or the end).
std::size_t ComponentLength(std::string_view text, bool verbatim) {
  std::size_t i = 0;
  while (i < text.size() && !(verbatim ? text[i] == '\\' : IsSeparator(text[i]))) ++i;
  return i;
}

// "server" + separator + "share": the length consumed, counting the
// separator only when a share follows it.
std::size_t ServerAndShareLength(std::string_view text, bool verbatim, bool* both_present) {
  const std::size_t server = ComponentLength(text, verbatim);
  if (server == text.size()) {
    *both_present = false;
    return server;
  }
  const std::size_t share = ComponentLength(text.substr(server + 1), verbatim);
  *both_present = server > 0 && share > 0;
  return share > 0 ? server + 1 + share : server;
}

// The Windows path prefixes: "\\?\UNC\server\share", "\\?\C:", "\\?\name",
// "\\.\device", "\\server\share" and "C:". Apart from the verbatim forms,
// which Windows takes literally, "/" counts as "\" in the leading pair too.
Prefix ParsePrefix(std::string_view path) {
  if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    if (path.starts_with("\\\\?\\")) {
      const std::string_view rest = path.substr(4);
      if (rest.starts_with("UNC\\")) {
        bool both = false;
        return {8 + ServerAndShareLength(rest.substr(4), true, &both), true, true};
      }
      if (rest.size() >= 2 && IsAsciiAlpha(rest[0]) && rest[1] == ':' &&
          (rest.size() == 2 || rest[2] == '\\')) {
        return {6, true, true};
      }
      return {4 + ComponentLength(rest, true), true, true};
    }
    if (path.size() >= 4 && path[2] == '.' && IsSeparator(path[3])) {
      return {4 + ComponentLength(path.substr(4), false), false, true};
    }
    bool both = false;
    const std::size_t length = ServerAndShareLength(path.substr(2), false, &both);
    if (both) return {2 + length, false, true};
    return {};
  }
  if (path.size() >= 2 && IsAsciiAlpha(path[0]) && path[1] == ':') return {2, false, false};
  return {};
}

void AppendKey(std::string_view path, std::string& key) {
  const Prefix prefix = ParsePrefix(path);
  key.append(path.substr(0, prefix.length));
  std::string_view rest = path.substr(prefix.length);
  const bool physical_root = !rest.empty() && IsSeparator(rest.front());
  if (physical_root) rest.remove_prefix(1);
  // A verbatim prefix stands for a root without writing one.
  if (physical_root || (prefix.implicit_root && !prefix.verbatim)) key.push_back('/');

  while (!rest.empty()) {
    const std::size_t length = ComponentLength(rest, prefix.verbatim);
    const std::string_view component = rest.substr(0, length);
    rest.remove_prefix(length < rest.size() ? length + 1 : length);
    if (component.empty()) continue;
    key.append(component);
    key.push_back('/');
  }
}

bool HasRoot(std::string_view path) {
  const Prefix prefix = ParsePrefix(path);
  if (prefix.implicit_root) return true;
  const std::string_view rest = path.substr(prefix.length);
  return !rest.empty() && IsSeparator(rest.front());
}

}  // namespace

std::string AssetKeyFromPath(std::string_view path) {
  std::string key;
  key.reserve(path.size() + 2);
  if (HasRoot(path)) {
    AppendKey(path, key);
  } else {
    // A relative path, a drive-relative one ("C:x") included, is taken as
    // written under the root: "C:x" becomes "/C:x".
    std::string rooted = "\\";
    rooted.append(path);
    AppendKey(rooted, key);
  }
  if (key.size() > 1 && key.back() == '/') key.pop_back();
  return key;
}

}  // namespace pavo
