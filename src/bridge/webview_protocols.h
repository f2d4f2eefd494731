// The application's own protocols in a web view, and how their URLs look
// under each way of addressing them (ProtocolAddressing): as a scheme of
// their own ("shell://localhost/...") or as a host under the web view's
// http(s) scheme ("http://shell.localhost/..."), where the host intercepts
// "<scheme>://<protocol>.*" and hands the request on as "<protocol>://...".
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace pavo {

// The invoke endpoint ("<protocol form>/<command>") and the local origin.
inline constexpr std::string_view kInvokeProtocol = "ipc";
inline constexpr std::string_view kLocalAssetProtocol = "shell";
// Every web view registers both, in this order.
inline constexpr std::array<std::string_view, 2> kWebviewProtocols{kInvokeProtocol,
                                                                   kLocalAssetProtocol};

// The protocol whose prefix "<scheme>://<protocol>." starts `url`, if any.
std::optional<std::string_view> MatchProtocol(std::string_view url, std::string_view scheme,
                                              std::span<const std::string_view> protocols);

// `url` with every "<scheme>://<protocol>." replaced by "<protocol>://".
std::string ToProtocolForm(std::string_view url, std::string_view scheme,
                           std::string_view protocol);

// The reverse, for navigations: "<protocol>://<rest>" becomes
// "<scheme>://<protocol>.<rest>" when the URL's scheme is one of
// `protocols`; any other URL is returned unchanged.
std::string ToWebviewForm(std::string_view url, std::string_view scheme,
                          std::span<const std::string_view> protocols);

}  // namespace pavo
