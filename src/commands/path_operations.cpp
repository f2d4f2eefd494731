#include "commands/path_operations.h"

#include <algorithm>

#include "support/text/ascii.h"

namespace pavo {
namespace {

bool IsSeparator(PathStyle style, char c) {
  return c == '/' || (style == PathStyle::kWindows && c == '\\');
}

char Separator(PathStyle style) { return style == PathStyle::kWindows ? '\\' : '/'; }

struct Root {
  std::string device;      // "C:" or "\\server\share"; always empty on POSIX
  bool rooted = false;     // a root separator follows the device
  std::size_t length = 0;  // characters of the path the root takes
};

Root ParseRoot(PathStyle style, std::string_view path) {
  Root root;
  auto separator_at = [&](std::size_t i) { return i < path.size() && IsSeparator(style, path[i]); };
  if (style == PathStyle::kWindows) {
    if (path.size() >= 2 && IsAsciiAlpha(static_cast<unsigned char>(path[0])) && path[1] == ':') {
      root.device = std::string(path.substr(0, 2));
      root.length = 2;
    } else if (separator_at(0) && separator_at(1) && path.size() > 2 && !separator_at(2)) {
      std::size_t server_end = 2;
      while (server_end < path.size() && !separator_at(server_end)) ++server_end;
      std::size_t share = server_end;
      while (separator_at(share)) ++share;
      std::size_t share_end = share;
      while (share_end < path.size() && !separator_at(share_end)) ++share_end;
      if (server_end < path.size() && share_end > share) {
        root.device = "\\\\" + std::string(path.substr(2, server_end - 2)) + "\\" +
                      std::string(path.substr(share, share_end - share));
        root.rooted = true;
        root.length = share_end;
      }
    }
  }
  std::size_t end = root.length;
  while (separator_at(end)) ++end;
  if (end > root.length) root.rooted = true;
  root.length = end;
  return root;
}

std::string RootText(PathStyle style, const Root& root) {
  return root.rooted ? root.device + Separator(style) : root.device;
}

// The components of `rest` with "." dropped and ".." applied; a ".." with
// nothing left to remove is kept only when the path may go above its start.
std::vector<std::string_view> Collapse(PathStyle style, std::string_view rest,
                                       bool keep_leading_parents) {
  std::vector<std::string_view> components;
  std::size_t i = 0;
  while (i < rest.size()) {
    std::size_t end = i;
    while (end < rest.size() && !IsSeparator(style, rest[end])) ++end;
    std::string_view component = rest.substr(i, end - i);
    i = end + 1;
    if (component.empty() || component == ".") continue;
    if (component == "..") {
      if (!components.empty() && components.back() != "..") {
        components.pop_back();
        continue;
      }
      if (!keep_leading_parents) continue;
    }
    components.push_back(component);
  }
  return components;
}

std::string JoinComponents(PathStyle style, const std::vector<std::string_view>& components) {
  std::string joined;
  for (std::string_view component : components) {
    if (!joined.empty()) joined += Separator(style);
    joined += component;
  }
  return joined;
}

// The last component of `rest` as [begin, end), trailing separators skipped.
std::string_view LastComponent(PathStyle style, std::string_view rest) {
  std::size_t end = rest.size();
  while (end > 0 && IsSeparator(style, rest[end - 1])) --end;
  std::size_t begin = end;
  while (begin > 0 && !IsSeparator(style, rest[begin - 1])) --begin;
  return rest.substr(begin, end - begin);
}

}  // namespace

PathStyle PathStyleOf(const PlatformFacts& platform) {
  return platform.path_separator == "\\" ? PathStyle::kWindows : PathStyle::kPosix;
}

std::string NormalizePath(PathStyle style, std::string_view path) {
  if (path.empty()) return ".";
  const Root root = ParseRoot(style, path);
  const std::string body =
      JoinComponents(style, Collapse(style, path.substr(root.length), !root.rooted));
  std::string normalized = RootText(style, root) + body;
  if (body.empty()) {
    if (!root.rooted) normalized += '.';
  } else if (IsSeparator(style, path.back())) {
    normalized += Separator(style);
  }
  return normalized;
}

std::string JoinPaths(PathStyle style, const std::vector<std::string>& parts) {
  std::string joined;
  for (const std::string& part : parts) {
    if (part.empty()) continue;
    if (!joined.empty()) joined += Separator(style);
    joined += part;
  }
  return NormalizePath(style, joined);
}

std::string ResolvePath(PathStyle style, const std::vector<std::string>& parts,
                        std::string_view cwd) {
  std::string device;
  std::string tail;
  bool rooted = false;
  // Prepends one part; true once the path is complete.
  auto take = [&](std::string_view part) {
    if (part.empty()) return false;
    const Root root = ParseRoot(style, part);
    if (!root.device.empty()) {
      if (device.empty()) {
        device = root.device;
      } else if (!EqualsIgnoreAsciiCase(root.device, device)) {
        return false;
      }
    }
    if (!rooted) {
      tail = std::string(part.substr(root.length)) + Separator(style) + tail;
      rooted = root.rooted;
    }
    return rooted && (style == PathStyle::kPosix || !device.empty());
  };
  bool complete = false;
  for (auto part = parts.rbegin(); part != parts.rend() && !complete; ++part) {
    complete = take(*part);
  }
  if (!complete) {
    const Root cwd_root = ParseRoot(style, cwd);
    if (!device.empty() && !cwd_root.device.empty() &&
        !EqualsIgnoreAsciiCase(cwd_root.device, device)) {
      take(device + Separator(style));  // another drive: from its root
    } else {
      take(cwd);
    }
  }
  std::string resolved = device;
  if (rooted) resolved += Separator(style);
  resolved += JoinComponents(style, Collapse(style, tail, !rooted));
  return resolved.empty() ? "." : resolved;
}

std::string PathDirname(PathStyle style, std::string_view path) {
  const Root root = ParseRoot(style, path);
  const std::string_view rest = path.substr(root.length);
  std::size_t end = rest.size();
  while (end > 0 && IsSeparator(style, rest[end - 1])) --end;
  while (end > 0 && !IsSeparator(style, rest[end - 1])) --end;
  while (end > 0 && IsSeparator(style, rest[end - 1])) --end;
  std::string dirname = RootText(style, root) + std::string(rest.substr(0, end));
  return dirname.empty() ? "." : dirname;
}

std::string PathBasename(PathStyle style, std::string_view path, std::string_view suffix) {
  std::string_view base = LastComponent(style, path.substr(ParseRoot(style, path).length));
  if (!suffix.empty() && base.size() > suffix.size() && base.ends_with(suffix)) {
    base.remove_suffix(suffix.size());
  }
  return std::string(base);
}

std::string PathExtname(PathStyle style, std::string_view path) {
  const std::string base = PathBasename(style, path);
  const std::size_t dot = base.rfind('.');
  if (base == ".." || dot == std::string::npos || dot == 0) return "";
  return base.substr(dot);
}

bool IsAbsolutePath(PathStyle style, std::string_view path) {
  const Root root = ParseRoot(style, path);
  return root.rooted && (style == PathStyle::kPosix || !root.device.empty());
}

}  // namespace pavo
