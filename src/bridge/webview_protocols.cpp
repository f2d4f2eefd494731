#include "bridge/webview_protocols.h"

namespace pavo {
namespace {

std::string Prefix(std::string_view scheme, std::string_view protocol) {
  return std::string(scheme) + "://" + std::string(protocol) + ".";
}

}  // namespace

std::optional<std::string_view> MatchProtocol(std::string_view url, std::string_view scheme,
                                              std::span<const std::string_view> protocols) {
  for (std::string_view protocol : protocols) {
    if (url.starts_with(Prefix(scheme, protocol))) return protocol;
  }
  return std::nullopt;
}

std::string ToProtocolForm(std::string_view url, std::string_view scheme,
                           std::string_view protocol) {
  const std::string prefix = Prefix(scheme, protocol);
  const std::string replacement = std::string(protocol) + "://";
  std::string result;
  std::size_t from = 0;
  for (std::size_t found = url.find(prefix); found != std::string_view::npos;
       found = url.find(prefix, from)) {
    result.append(url.substr(from, found - from));
    result += replacement;
    from = found + prefix.size();
  }
  result.append(url.substr(from));
  return result;
}

std::string ToWebviewForm(std::string_view url, std::string_view scheme,
                          std::span<const std::string_view> protocols) {
  for (std::string_view protocol : protocols) {
    const std::string own_prefix = std::string(protocol) + "://";
    if (url.starts_with(own_prefix)) {
      return Prefix(scheme, protocol) + std::string(url.substr(own_prefix.size()));
    }
  }
  return std::string(url);
}

}  // namespace pavo
